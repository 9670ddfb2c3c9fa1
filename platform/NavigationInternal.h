// Private to the navigation facility: the library objects behind NavMesh and NavigationWorld. Only
// Navigation.cpp and NavMeshBuilder.cpp include this (and the benchmarks that set our wrapping beside
// the library's own calls).
#pragma once

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <vector>

#include "platform/Navigation.h"

namespace sb {

// Search nodes for one query; a city-wide path needs a few thousand.
inline constexpr int kNavQueryNodes = 8192;
// Poly limit of a path we search for in one go (the crowd's corridor holds fewer, see Navigation.cpp).
inline constexpr int kNavMaxPathPolys = 2048;
// Corners of a straight path measured in one go.
inline constexpr int kNavMaxStraight = 512;

struct NavMesh::Impl {
    dtNavMesh* mesh = nullptr;        // nullptr for an empty mesh
    dtNavMeshQuery* query = nullptr;  // for NavMesh's own queries
    int polygonCount = 0;
    // Scratch for NavMesh's own queries, so that they do not allocate.
    std::vector<dtPolyRef> path = std::vector<dtPolyRef>(kNavMaxPathPolys);
    std::vector<float> straight = std::vector<float>(kNavMaxPathPolys * 3);

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() {
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
    }
};

struct NavigationWorld::Impl {
    dtCrowd* crowd = nullptr;
    int capacity = 0;
    int used = 0;
    std::vector<dtPolyRef> path = std::vector<dtPolyRef>(kNavMaxPathPolys);
    std::vector<float> straight = std::vector<float>(kNavMaxStraight * 3);

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() { dtFreeCrowd(crowd); }

    dtCrowdAgent* Agent(int index) const { return crowd && index >= 0 ? crowd->getEditableAgent(index) : nullptr; }
    // The query filter of an agent's areas (the crowd holds one per mask).
    const dtQueryFilter& Filter(const NavMeshAgent& a) const { return *crowd->getFilter(static_cast<int>(a.areaMask())); }
};

inline const float* Ptr(const Vector3& v) { return &v.x; }
inline float* Ptr(Vector3& v) { return &v.x; }
inline Vector3 ToVector(const float* p) { return {p[0], p[1], p[2]}; }

}  // namespace sb
