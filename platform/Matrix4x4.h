// 4x4 matrices for cameras and drawing. Column-major (m[column * 4 + row]), the layout OpenGL reads.
// View space follows the world's handedness: the camera looks along +Z, X right, Y up. Projections
// map view depth [near, far] to clip depth [-1, 1].
#pragma once

#include "platform/Math.h"

namespace sb {

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr Vector4(Vector3 v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}
    constexpr Vector3 xyz() const { return {x, y, z}; }
};

struct Matrix4x4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& at(int row, int column) { return m[column * 4 + row]; }
    float at(int row, int column) const { return m[column * 4 + row]; }

    static Matrix4x4 identity() { return {}; }
    // Scale, then rotate, then translate: what a transform does to its local points.
    static Matrix4x4 TRS(Vector3 translation, Quaternion rotation, Vector3 scale);
    // The inverse of TRS(position, rotation, 1): world to the space of a camera at that pose.
    static Matrix4x4 WorldToView(Vector3 position, Quaternion rotation);
    // fovY in degrees; aspect = width / height.
    static Matrix4x4 Perspective(float fovY, float aspect, float zNear, float zFar);
    // halfHeight: half the height of the view volume in metres.
    static Matrix4x4 Orthographic(float halfHeight, float aspect, float zNear, float zFar);

    Matrix4x4 operator*(const Matrix4x4& o) const;
    Vector4 operator*(Vector4 v) const;
    // A point with the projective divide.
    Vector3 MultiplyPoint(Vector3 p) const;
    // A point by the affine part only (no divide): cheaper for model matrices.
    Vector3 MultiplyPoint3x4(Vector3 p) const;
    // A direction (no translation).
    Vector3 MultiplyVector(Vector3 v) const;
    Matrix4x4 Transposed() const;
    // The general inverse; the identity for a singular matrix.
    Matrix4x4 Inverse() const;
};

class Transform;
// The local-to-world matrix of a transform, through all its parents.
Matrix4x4 LocalToWorldMatrix(const Transform& t);

}  // namespace sb
