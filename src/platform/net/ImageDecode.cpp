#include "platform/net/WebClient.h"

// Static so another file of the program may compile its own copy of stb_image.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb_image.h>

#include <climits>
#include <cstring>

bool PngChunksFit(const std::string& bytes) {
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) return true;
    auto byteAt = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])); };
    for (size_t at = 8; at + 12 <= bytes.size();) {
        uint32_t length =
            byteAt(at) << 24 | byteAt(at + 1) << 16 | byteAt(at + 2) << 8 | byteAt(at + 3);
        if (length > bytes.size() - at - 12) return false;
        if (std::memcmp(bytes.data() + at + 4, "IEND", 4) == 0) return true;
        at += 12 + static_cast<size_t>(length);
    }
    return true;
}

std::shared_ptr<const WebImage> DecodeImage(const std::string& bytes, int maxSide) {
    // The image library sizes its buffer for a data chunk by the length the chunk claims, so a
    // few bytes claiming gigabytes would be given them.
    if (bytes.empty() || bytes.size() > INT_MAX || !PngChunksFit(bytes)) return nullptr;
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
