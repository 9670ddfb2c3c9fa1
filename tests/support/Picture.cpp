#include "support/Picture.h"

// Private to this file: the window tests also link the game's own copy of stb_image.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

namespace sbtest {

Picture::Picture(const std::string& path) {
    int channels = 0;
    _pixels = stbi_load(path.c_str(), &_width, &_height, &channels, 3);
}

Picture::~Picture() { stbi_image_free(_pixels); }

}  // namespace sbtest
