/*
 * Turns text into positioned quads over one shared atlas of signed distances. Load finds and
 * parses both faces, then bakes printable ASCII. After that LineWidth and Layout decode the UTF-8
 * and fetch glyphs through GlyphFor, which bakes a missing one on first use and widens the range
 * of dirty rows. Measuring or laying out needs a successful Load first, because the face pointers
 * are null until then. Glyph sizes are stored at the bake height and multiplied by pixelHeight /
 * kBakePixels on use.
 */
#include "platform/render/Font.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace {

constexpr const char* kDejaVuDir = "/usr/share/fonts/truetype/dejavu/";

// The pattern goes between single quotes in a shell command, so it must not contain one; the
// caller below passes fixed names.
std::optional<std::string> AskFontconfig(const char* pattern) {
    std::string cmd = std::string("fc-match -f '%{file}' '") + pattern + "' 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return std::nullopt;
    char buf[1024];
    std::string out;
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    std::error_code ec;
    // Empty output also covers a missing fc-match, since its message goes to /dev/null. Passing
    // `ec` makes the file test answer false instead of throwing.
    if (out.empty() || !std::filesystem::is_regular_file(out, ec)) return std::nullopt;
    // fc-match answers with its best match even when it is no outline font we can read.
    std::string ext = std::filesystem::path(out).extension().string();
    if (ext != ".ttf" && ext != ".TTF" && ext != ".otf") return std::nullopt;
    return out;
}

}  // namespace

std::optional<std::string> FindUiFont(bool bold) {
    std::string file = std::string(kDejaVuDir) + (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec)) return file;
    return AskFontconfig(bold ? "DejaVu Sans:bold" : "DejaVu Sans");
}

// The lead byte gives the length, and its low bits start the code point; continuation bytes add
// six bits apiece. For C3 A9: C3 >> 5 is 6, so two bytes; C3 & 1F is 3, and (3 << 6) | 29 is E9.
std::vector<uint32_t> DecodeUtf8(std::string_view s) {
    std::vector<uint32_t> out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // A stray continuation byte, or a sequence cut off by the end of the text, costs one
        // U+FFFD and one byte, so decoding picks up again at the next lead byte.
        if (len == 0 || i + size_t(len) > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        uint32_t cp = len == 1 ? c : c & (0x7F >> len);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((cc & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += size_t(len);
    }
    return out;
}

// stbtt_fontinfo keeps a pointer into `file`, so the bytes must stay in place for as long as
// `info` is used.
struct FontAtlas::FaceData {
    std::vector<unsigned char> file;
    stbtt_fontinfo info{};
    float scale = 1;
};

FontAtlas::FontAtlas() : atlas_(size_t(kAtlasSize) * kAtlasSize, 0) {}
// Defined here, where FaceData is complete, because the unique_ptrs in the class have to delete
// it.
FontAtlas::~FontAtlas() = default;

bool FontAtlas::Load(std::string& error) {
    auto regular = FindUiFont(false);
    if (!regular) {
        error = std::string("no UI font found: install fonts-dejavu-core (looked for ") +
                kDejaVuDir + "DejaVuSans.ttf and asked fc-match)";
        return false;
    }
    auto bold = FindUiFont(true);
    // Without a bold file the regular one fills both slots, so faces_[1] exists either way and
    // text asked for in bold still draws.
    const std::string files[2] = {*regular, bold ? *bold : *regular};
    for (int f = 0; f < 2; ++f) {
        auto face = std::make_unique<FaceData>();
        std::ifstream in(files[f], std::ios::binary);
        face->file.assign(std::istreambuf_iterator<char>(in), {});
        if (face->file.empty() ||
            !stbtt_InitFont(&face->info, face->file.data(),
                            stbtt_GetFontOffsetForIndex(face->file.data(), 0))) {
            error = "cannot read the UI font " + files[f];
            return false;
        }
        face->scale = stbtt_ScaleForPixelHeight(&face->info, kBakePixels);
        int asc, desc, gap;
        stbtt_GetFontVMetrics(&face->info, &asc, &desc, &gap);
        metrics_[f] = {asc * face->scale, desc * face->scale, gap * face->scale};
        faces_[f] = std::move(face);
    }
    // Every printable ASCII letter of both faces goes in now, with the first upload: a glyph
    // added later means uploading the atlas again while the frames before are still being
    // drawn from it, and text that appears a letter at a time did that on every new letter.
    for (Face f : {Face::Regular, Face::Bold})
        for (uint32_t cp = 32; cp < 127; ++cp)
            GlyphFor(f, cp);
    return true;
}

// The key holds the face above the code point: bold 'A' is (1 << 32) | 65. The returned reference
// lasts until a bake finds the atlas full and clears the map, so use it before asking for another
// glyph.
const FontAtlas::Glyph& FontAtlas::GlyphFor(Face face, uint32_t cp) {
    uint64_t key = (uint64_t(face) << 32) | cp;
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
    FaceData& fd = *faces_[int(face)];
    int index = stbtt_FindGlyphIndex(&fd.info, int(cp));
    // If '?' is missing too, index 0 is baked as it is, which ends the recursion after one step.
    if (index == 0 && cp != '?') return GlyphFor(face, '?');  // a glyph the font lacks
    Glyph g;
    int adv, lsb;
    stbtt_GetGlyphHMetrics(&fd.info, index, &adv, &lsb);
    g.advance = adv * fd.scale;
    int w = 0, h = 0, xo = 0, yo = 0;
    unsigned char* sdf = stbtt_GetGlyphSDF(&fd.info, fd.scale, index, kPadding, kOnEdge,
                                           kValuePerPixel, &w, &h, &xo, &yo);
    // A glyph without an outline, such as a space, gives no bitmap: it keeps its advance with w at
    // 0, and Layout moves on without a quad.
    if (sdf) {
        // Glyphs fill shelves from left to right, one empty pixel apart so linear filtering does
        // not mix neighbours. At shelfX_ 1000 a glyph 30 wide would need 1031 of 1024, so a new
        // shelf starts below the tallest glyph of this one.
        if (shelfX_ + w + 1 > kAtlasSize) {
            shelfX_ = 0;
            shelfY_ += shelfH_ + 1;
            shelfH_ = 0;
        }
        if (shelfY_ + h + 1 > kAtlasSize) {
            // Full: start again with only what is asked for from now on.
            glyphs_.clear();
            std::fill(atlas_.begin(), atlas_.end(), 0);
            shelfX_ = shelfY_ = shelfH_ = 0;
            dirtyFrom_ = 0;
            dirtyTo_ = kAtlasSize;
        }
        for (int y = 0; y < h; ++y)
            std::memcpy(&atlas_[size_t(shelfY_ + y) * kAtlasSize + size_t(shelfX_)],
                        sdf + size_t(y) * size_t(w), size_t(w));
        stbtt_FreeSDF(sdf, nullptr);
        g.w = w;
        g.h = h;
        g.ax = shelfX_;
        g.ay = shelfY_;
        g.xoff = float(xo);
        g.yoff = float(yo);
        shelfX_ += w + 1;
        shelfH_ = std::max(shelfH_, h);
        dirtyFrom_ = std::min(dirtyFrom_, g.ay);
        dirtyTo_ = std::max(dirtyTo_, g.ay + h);
    }
    return glyphs_.emplace(key, g).first->second;
}

float FontAtlas::Kerning(Face face, uint32_t a, uint32_t b) const {
    const FaceData& fd = *faces_[int(face)];
    return stbtt_GetCodepointKernAdvance(&fd.info, int(a), int(b)) * fd.scale;
}

// Not const, because measuring may bake glyphs. `prev` at 0 means there is no letter before to
// kern against.
float FontAtlas::LineWidth(std::string_view text, Face face, float pixelHeight) {
    float k = pixelHeight / kBakePixels, w = 0;
    uint32_t prev = 0;
    for (uint32_t cp : DecodeUtf8(text)) {
        if (prev) w += Kerning(face, prev, cp) * k;
        w += GlyphFor(face, cp).advance * k;
        prev = cp;
    }
    return w;
}

void FontAtlas::Layout(std::string_view text, Face face, float pixelHeight, const Rect& box,
                       Align align, std::vector<GlyphQuad>& out) {
    if (text.empty() || pixelHeight <= 0.5f) return;
    float k = pixelHeight / kBakePixels;
    // Break into lines: explicit breaks first, then words that overflow the box.
    std::vector<std::string> lines;
    size_t start = 0;
    // `<=` lets a trailing newline make an empty last line: for "a\n" start reaches 2, the text's
    // size, and one more line is pushed.
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        std::string_view para =
            text.substr(start, nl == std::string_view::npos ? text.npos : nl - start);
        std::string line;
        size_t w0 = 0;
        while (w0 <= para.size()) {
            size_t sp = para.find(' ', w0);
            std::string_view word =
                para.substr(w0, sp == std::string_view::npos ? para.npos : sp - w0);
            std::string candidate =
                line.empty() ? std::string(word) : line + " " + std::string(word);
            // A word wider than the box gets a line to itself and sticks out; it is not split. A
            // box width of 0 turns wrapping off.
            if (!line.empty() && box.width > 0 &&
                LineWidth(candidate, face, pixelHeight) > box.width) {
                lines.push_back(line);
                line = std::string(word);
            } else {
                line = std::move(candidate);
            }
            if (sp == std::string_view::npos) break;
            w0 = sp + 1;
        }
        lines.push_back(line);
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }

    const Metrics& m = metrics_[int(face)];
    // The descent is negative, below the baseline, so subtracting it adds to the height.
    float lineHeight = (m.ascent - m.descent + m.lineGap) * k;
    float blockHeight = lineHeight * float(lines.size()) - m.lineGap * k;
    // y grows upward, so the first baseline is the block's top less the ascent. Two lines of 24
    // with no gap, in a box from 0 to 100, have their top at 50 + 24 = 74.
    float baseline = box.y + box.height / 2 + blockHeight / 2 - m.ascent * k;
    const float inv = 1.0f / kAtlasSize;
    for (const std::string& line : lines) {
        float width = LineWidth(line, face, pixelHeight);
        float x = align == Align::Left    ? box.x
                  : align == Align::Right ? box.x + box.width - width
                                          : box.x + (box.width - width) / 2;
        uint32_t prev = 0;
        for (uint32_t cp : DecodeUtf8(line)) {
            if (prev) x += Kerning(face, prev, cp) * k;
            const Glyph& g = GlyphFor(face, cp);
            if (g.w > 0) {
                GlyphQuad q;
                q.x0 = x + g.xoff * k;
                q.x1 = q.x0 + float(g.w) * k;
                // yoff counts downward from the baseline to the bitmap's top, hence the minus.
                q.y1 = baseline - g.yoff * k;
                q.y0 = q.y1 - float(g.h) * k;
                q.u0 = float(g.ax) * inv;
                q.u1 = float(g.ax + g.w) * inv;
                q.v0 = float(g.ay + g.h) * inv;  // the bitmap's bottom row
                q.v1 = float(g.ay) * inv;
                out.push_back(q);
            }
            x += g.advance * k;
            prev = cp;
        }
        baseline -= lineHeight;
    }
}
