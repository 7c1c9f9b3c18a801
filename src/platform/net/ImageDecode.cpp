#include "platform/net/WebClient.h"

// Static so another file of the program may compile its own copy of stb_image.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb_image.h>

#include <climits>

std::shared_ptr<const WebImage> DecodeImage(const std::string& bytes, int maxSide) {
    if (bytes.empty() || bytes.size() > INT_MAX) return nullptr;
    int w = 0, h = 0, channels = 0;
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    if (!stbi_info_from_memory(data, static_cast<int>(bytes.size()), &w, &h, &channels) || w <= 0 ||
        h <= 0 || w > maxSide || h > maxSide)
        return nullptr;
    stbi_uc* px = stbi_load_from_memory(data, static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!px) return nullptr;
    auto img = std::make_shared<WebImage>();
    img->width = w;
    img->height = h;
    img->rgba.assign(px, px + static_cast<size_t>(w) * h * 4);
    stbi_image_free(px);
    return img;
}
