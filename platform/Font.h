// The UI's font: DejaVu Sans, regular and bold, baked once per run into one coverage atlas.
// The atlas holds Latin-1 (U+0020..U+00FF); any other character is drawn as '?'.
// Text of any size is drawn from the same bake by scaling its quads, so the renderer should sample
// the atlas with linear filtering and mipmaps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sb {

// One byte of coverage per texel. Row 0 is the first row of `alpha`; texture coordinates (u, v) are
// (column / width, row / height), so upload the rows in order and use the glyph coordinates as given.
struct FontAtlas {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> alpha;
};

// A glyph at the bake size, in pixels relative to the pen on the baseline, y up.
struct FontGlyph {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // box: left, bottom, right, top
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // atlas coordinates of the box's top-left and bottom-right
    float advance = 0;                      // pen step to the next glyph
};

class Font {
public:
    static constexpr float kBakeSize = 48.0f;  // pixel height the atlas is baked at

    // Loads the font files on first use: <assets>/fonts/ first, then the system's DejaVu folder.
    static const Font& Get();

    bool isLoaded() const { return _isLoaded; }
    const std::string& error() const { return _error; }
    const FontAtlas& atlas() const { return _atlas; }

    // A glyph of U+0020..U+00FF, or of '?' for anything else. All zero when the font did not load.
    const FontGlyph& Glyph(uint32_t codepoint, bool bold) const;
    // Line metrics at the bake size: ascent above the baseline, descent below it (positive), gap.
    float Ascent(bool bold) const { return _faces[bold].ascent; }
    float Descent(bool bold) const { return _faces[bold].descent; }
    float LineGap(bool bold) const { return _faces[bold].lineGap; }

private:
    static constexpr uint32_t kFirst = 32, kCount = 224;
    struct Face {
        FontGlyph glyphs[kCount]{};
        float ascent = 0, descent = 0, lineGap = 0;
    };
    Font();
    Face _faces[2];
    FontAtlas _atlas;
    std::string _error;
    bool _isLoaded = false;
};

}  // namespace sb
