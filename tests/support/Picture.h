// A PNG read whole into memory, its pixels as RGB, for tests that look at what the game drew.
#pragma once

#include <cstdlib>
#include <string>

namespace sbtest {

struct Rgb {
    int r, g, b;
};

inline bool IsNear(Rgb c, Rgb want, int tolerance) {
    return std::abs(c.r - want.r) <= tolerance && std::abs(c.g - want.g) <= tolerance && std::abs(c.b - want.b) <= tolerance;
}

class Picture {
public:
    // Not loaded when the file is missing or is not a PNG.
    explicit Picture(const std::string& path);
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    bool isLoaded() const { return _pixels != nullptr; }
    int width() const { return _width; }
    int height() const { return _height; }
    // x from the left, y from the top, as the PNG stores rows; inside the picture.
    Rgb At(int x, int y) const {
        const unsigned char* p = _pixels + (static_cast<size_t>(y) * static_cast<size_t>(_width) + static_cast<size_t>(x)) * 3;
        return {p[0], p[1], p[2]};
    }

private:
    unsigned char* _pixels = nullptr;
    int _width = 0, _height = 0;
};

}  // namespace sbtest
