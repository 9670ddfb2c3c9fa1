/*
 * Loads a regular and a bold TrueType face, packs their glyphs into one single-channel atlas with
 * stb, and hands out glyph quads and line metrics. The constructor does all the work on the first
 * Get(): it reads both files, packs each face, then converts stb's values to y-up pixels and 0..1
 * texture coordinates. _isLoaded is set only at the very end; an earlier failure leaves a message
 * in _error and in the log.
 */
#include "platform/Font.h"

#include <fstream>
#include <iterator>

#include "platform/Engine.h"
#include "platform/Log.h"

// Static linkage keeps stb's symbols private to this file, so another user of stb cannot clash.
#define STBTT_STATIC
#define STB_RECT_PACK_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

namespace sb {

namespace {

constexpr int kAtlasSize = 1024;  // two faces of 224 glyphs at 48 px fill about two thirds of it

bool ReadFile(const std::string& path, std::vector<unsigned char>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !out.empty();
}

// Tries the folders in order and stops at the first file that yields data; an empty file counts as
// a miss. Each miss is added to `tried` for the error message.
bool FindFontFile(const char* fileName, std::vector<unsigned char>& out, std::string& tried) {
    std::vector<std::string> dirs;
    if (Engine::HasCurrent()) dirs.push_back(Engine::Current().assets().root() + "/fonts/");
    dirs.push_back("/usr/share/fonts/truetype/dejavu/");
    for (const auto& d : dirs) {
        if (ReadFile(d + fileName, out)) return true;
        tried += (tried.empty() ? "" : ", ") + d + fileName;
    }
    return false;
}

}  // namespace

// A failed load is kept as well: a font missing at the first call is not looked for again in this
// process.
const Font& Font::Get() {
    static const Font font;
    return font;
}

Font::Font() {
    const char* files[2] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};
    std::vector<unsigned char> ttf[2];
    for (int f = 0; f < 2; ++f) {
        std::string tried;
        if (!FindFontFile(files[f], ttf[f], tried)) {
            _error = std::string("font ") + files[f] + " not found (tried " + tried + "); install fonts-dejavu-core";
            Log::Error("ui: " + _error);
            return;
        }
    }

    _atlas.width = _atlas.height = kAtlasSize;
    _atlas.alpha.assign(static_cast<size_t>(kAtlasSize) * kAtlasSize, 0);
    // Stride 0 means tightly packed rows, and padding 1 keeps a texel between glyphs so filtering
    // does not mix neighbours. The context points into _atlas.alpha, which must not be resized
    // before PackEnd.
    stbtt_pack_context pack;
    if (!stbtt_PackBegin(&pack, _atlas.alpha.data(), kAtlasSize, kAtlasSize, 0, 1, nullptr)) {
        _error = "font atlas: could not start packing";
        Log::Error("ui: " + _error);
        return;
    }
    stbtt_PackSetOversampling(&pack, 1, 1);
    stbtt_packedchar packed[kCount];
    for (int f = 0; f < 2; ++f) {
        stbtt_fontinfo info;
        if (!stbtt_InitFont(&info, ttf[f].data(), stbtt_GetFontOffsetForIndex(ttf[f].data(), 0)) ||
            !stbtt_PackFontRange(&pack, ttf[f].data(), 0, kBakeSize, kFirst, kCount, packed)) {
            stbtt_PackEnd(&pack);
            _error = std::string("font ") + files[f] + " could not be read or packed";
            Log::Error("ui: " + _error);
            return;
        }
        // kBakeSize is the pixel height from ascent to descent, as PackFontRange scales it.
        float scale = stbtt_ScaleForPixelHeight(&info, kBakeSize);
        int ascent = 0, descent = 0, gap = 0;
        stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
        Face& face = _faces[f];
        face.ascent = static_cast<float>(ascent) * scale;
        // stb gives descent as a negative number. With ascent 1900 and descent -500 font units,
        // scale is 48 / 2400 = 0.02, so the face gets 38 and 10 pixels.
        face.descent = static_cast<float>(-descent) * scale;
        face.lineGap = static_cast<float>(gap) * scale;
        for (uint32_t i = 0; i < kCount; ++i) {
            const stbtt_packedchar& p = packed[i];
            FontGlyph& g = face.glyphs[i];
            // stb's offsets are y down from the baseline; ours are y up.
            g.x0 = p.xoff;
            g.x1 = p.xoff2;
            // The flip swaps the edges: yoff -30 and yoff2 4 become y1 = 30 and y0 = -4.
            g.y0 = -p.yoff2;
            g.y1 = -p.yoff;
            g.u0 = static_cast<float>(p.x0) / kAtlasSize;
            g.v0 = static_cast<float>(p.y0) / kAtlasSize;
            g.u1 = static_cast<float>(p.x1) / kAtlasSize;
            g.v1 = static_cast<float>(p.y1) / kAtlasSize;
            g.advance = p.xadvance;
        }
    }
    stbtt_PackEnd(&pack);
    _isLoaded = true;
}

const FontGlyph& Font::Glyph(uint32_t codepoint, bool bold) const {
    // U+0020 is index 0 and U+00FF is index 223; U+0100 is out of range and becomes '?' (63),
    // index 31.
    if (codepoint < kFirst || codepoint >= kFirst + kCount) codepoint = '?';
    return _faces[bold ? 1 : 0].glyphs[codepoint - kFirst];
}

}  // namespace sb
