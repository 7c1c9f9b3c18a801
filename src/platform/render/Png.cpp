/*
 * Writes RGBA pixels to a PNG file with stb_image_write, whose implementation is compiled here.
 */
#include <cerrno>
#include <cstring>

#include "platform/render/Renderer.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height,
              std::string& error) {
    if (width <= 0 || height <= 0 || rgba.size() < size_t(width) * size_t(height) * 4) {
        error = "no picture to write to " + path;
        return false;
    }
    // Cleared first, so that an error left by an earlier call is not given as the reason for this
    // one.
    errno = 0;
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
        error = "cannot write " + path + (errno ? std::string(": ") + std::strerror(errno) : "");
        return false;
    }
    return true;
}
