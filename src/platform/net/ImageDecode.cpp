#include "platform/net/WebClient.h"

// Static so another file of the program may compile its own copy of stb_image.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <cstring>

bool PngChunksFit(const std::string& bytes) {
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) return true;
    auto byteAt = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])); };
    // A chunk's check sum may be missing at the end (the library reads past the end as zeros),
    // but its data must be there.
    for (size_t at = 8; at + 8 <= bytes.size();) {
        uint32_t length =
            byteAt(at) << 24 | byteAt(at + 1) << 16 | byteAt(at + 2) << 8 | byteAt(at + 3);
        if (length > bytes.size() - at - 8) return false;
        if (std::memcmp(bytes.data() + at + 4, "IEND", 4) == 0) return true;
        at += 12 + static_cast<size_t>(length);
    }
    return true;
}

bool JpegTablesFit(const std::string& bytes) {
    const size_t size = bytes.size();
    auto at = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    // The start marker may follow any number of fill bytes, as every marker may.
    size_t i = 0;
    while (i < size && at(i) == 0xFF)
        ++i;
    if (i == 0 || i >= size || at(i) != 0xD8) return true;
    ++i;
    while (i + 1 < size) {
        if (at(i) != 0xFF) {
            ++i;  // entropy-coded data of a scan, up to the next marker
            continue;
        }
        uint8_t marker = at(i + 1);
        if (marker == 0xFF || marker == 0x00 || marker == 0x01 || marker == 0xD8 ||
            (marker >= 0xD0 && marker <= 0xD7)) {
            ++i;  // fill, a stuffed zero, or a marker with no segment
            continue;
        }
        if (marker == 0xD9 || i + 3 >= size) return true;
        const size_t length = static_cast<size_t>(at(i + 2)) << 8 | at(i + 3);
        const size_t end = std::min(size, i + 2 + length);
        if (marker == 0xC4) {
            // Each Huffman table: a class/slot byte, 16 code counts, then that many symbols,
            // of which there are at most 256. The library reads bytes past the end as zeros.
            for (size_t t = i + 4; t < end;) {
                size_t symbols = 0;
                for (size_t k = 1; k <= 16; ++k)
                    symbols += t + k < size ? at(t + k) : 0;
                if (symbols > 256) return false;
                t += 17 + symbols;
            }
        }
        i = std::max(end, i + 2);
    }
    return true;
}

std::shared_ptr<const WebImage> DecodeImage(const std::string& bytes, int maxSide) {
    // The image library sizes its buffer for a data chunk by the length the chunk claims, so a
    // few bytes claiming gigabytes would be given them; and it writes a Huffman table's symbols
    // past the end of its 256 places when a table claims more.
    if (bytes.empty() || bytes.size() > INT_MAX || !PngChunksFit(bytes) || !JpegTablesFit(bytes))
        return nullptr;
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
