// Pictures from the web are decoded only when their PNG chunks fit in the bytes that came (a
// chunk claiming more made the image library allocate what it claimed) and their JPEG Huffman
// tables hold at most 256 symbols (more were written past the table's end).

#include <gtest/gtest.h>

#include "platform/net/WebClient.h"
#include "platform/render/Renderer.h"
#include "support/TempDir.h"

#include <stb_image_write.h>

namespace {
// Sets the length field of the chunk of type `type`.
std::string WithChunkLength(std::string png, const char* type, uint32_t length) {
    size_t at = png.find(type);
    EXPECT_NE(at, std::string::npos);
    for (int i = 0; i < 4; ++i)
        png[at - 4 + i] = static_cast<char>(length >> (24 - 8 * i));
    return png;
}

std::string Jpeg(const std::vector<uint8_t>& rgba, int w, int h) {
    std::string out;
    stbi_write_jpg_to_func(
        [](void* to, void* data, int size) {
            static_cast<std::string*>(to)->append(static_cast<const char*>(data), size);
        },
        &out, w, h, 4, rgba.data(), 90);
    return out;
}
}  // namespace

TEST(ImageDecodeTest, AChunkClaimingMoreThanTheFileHoldsIsNoPicture) {
    TempDir dir;
    std::vector<uint8_t> rgba(4 * 3 * 4, 180);
    std::string err;
    ASSERT_TRUE(WritePng(dir / "p.png", rgba, 4, 3, err)) << err;
    const std::string png = ReadFileBytes(dir / "p.png");
    struct Case {
        const char* what;
        std::string bytes;
        bool fits;
    } cases[] = {
        {"as written", png, true},
        {"a data chunk claiming 2 GiB", WithChunkLength(png, "IDAT", 0x7fffff00u), false},
        // The end chunk has only its 4-byte check sum after it.
        {"a last chunk claiming a byte more than follows", WithChunkLength(png, "IEND", 5), false},
        {"cut short after its header chunk", png.substr(0, 33), true},
        // As found: the last chunk's length and type are there, its data and check sum not.
        {"a last data chunk claiming 1.6 GB",
         png.substr(0, 33) + std::string("\x63\x37\x51\xcf"
                                         "IDAT"
                                         "xB",
                                         10),
         false},
        {"not a PNG", "GIF89a and more", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PngChunksFit(c.bytes), c.fits);
        if (!c.fits) {
            EXPECT_EQ(DecodeImage(c.bytes), nullptr);
        }
    }
    auto image = DecodeImage(png);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->rgba, rgba);
}

TEST(ImageDecodeTest, AJpegHuffmanTableOfMoreThan256SymbolsIsNoPicture) {
    std::vector<uint8_t> rgba(8 * 8 * 4, 90);
    const std::string jpeg = Jpeg(rgba, 8, 8);
    ASSERT_TRUE(DecodeImage(jpeg));
    size_t table = jpeg.find("\xFF\xC4");
    ASSERT_NE(table, std::string::npos);
    // The first table's counts of codes 15 and 16 bits long.
    auto withCounts = [&](uint8_t count15, uint8_t count16) {
        std::string bytes = jpeg;
        bytes[table + 5 + 15] = static_cast<char>(count15);
        bytes[table + 5 + 16] = static_cast<char>(count16);
        return bytes;
    };
    struct Case {
        const char* what;
        std::string bytes;
        bool fits;
    } cases[] = {
        {"no more codes", withCounts(0, 0), true},
        {"510 symbols", withCounts(255, 255), false},
        // As found: the library skips fill bytes before every marker and reads past the end.
        {"fill before the start, a table cut short",
         std::string("\xFF\xFF\xD8\xFF\xFF\xC4\xC4\xFF\x00\x00\x00\xFF\xFF\xFF\x32", 15), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(JpegTablesFit(c.bytes), c.fits);
        if (!c.fits) {
            EXPECT_EQ(DecodeImage(c.bytes), nullptr);
        }
    }
}
