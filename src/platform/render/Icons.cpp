/*
 * Turns a sprite id into the style its icon is drawn with. IconFor looks the id up in a cache that
 * lasts as long as the program and calls Load on a miss. Load reads the JSON file field by field
 * over the defaults of IconStyle, or hands over to Fallback when there is no file or it holds no
 * JSON object. Fallback styles are cached too, so a file added or mended later is not picked up
 * while the program runs.
 */
#include "platform/render/Icons.h"

#include <cctype>
#include <filesystem>
#include <unordered_map>

#include "platform/engine/Api.h"

namespace {

IconStyle Fallback(const std::string& id) {
    IconStyle s;
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole id is the
    // name.
    std::string name = id.substr(id.find_last_of('/') + 1);
    // "skill_attack_damage" reads as its first word after the kind.
    size_t us = name.find('_');
    // "icons/skill_heal" gives "heal" and the glyph "H". A name with no underscore, or with
    // nothing after the first one, is used whole.
    std::string word = us != std::string::npos && us + 1 < name.size() ? name.substr(us + 1) : name;
    if (!word.empty())
        s.glyph = std::string(1, char(std::toupper(static_cast<unsigned char>(word[0]))));
    return s;
}

IconStyle Load(const std::string& id) {
    std::string path = AssetPaths::JsonFile(id);
    std::error_code ec;
    // A missing file is normal and gives no warning; one that exists but cannot be used is logged
    // below. Passing `ec` keeps a failed lookup from throwing.
    if (!std::filesystem::is_regular_file(path, ec)) return Fallback(id);
    std::string error;
    auto j = LoadJsonFile(path, error);
    if (!j || !j->is_object()) {
        Log::Warning("icon " + id + " is unreadable, drawn plain: " +
                     (error.empty() ? "not a JSON object" : error));
        return Fallback(id);
    }
    // A file says all there is to draw: its picture, or a glyph it names, never a letter.
    IconStyle s;
    ReadContext ctx(ReadContext::Mode::Lenient, path);
    if (auto it = j->find("shape"); it != j->end() && it->is_string()) {
        std::string shape = it->get<std::string>();
        s.shape = shape == "Circle"     ? IconStyle::Shape::Circle
                  : shape == "Square"   ? IconStyle::Shape::Square
                  : shape == "Diamond"  ? IconStyle::Shape::Diamond
                  : shape == "Vignette" ? IconStyle::Shape::Vignette
                                        : IconStyle::Shape::Rounded;
    }
    // "None" is not in the chain above, which leaves the shape Rounded, so `plain` has to carry
    // it.
    if (auto it = j->find("shape"); it != j->end() && *it == "None") s.plain = true;
    // The flag follows the result of the read, so a colour that is refused counts as not given.
    if (auto it = j->find("color"); it != j->end())
        s.hasColor = Codec<Color>::Read(s.color, *it, ctx);
    if (auto it = j->find("parts"); it != j->end() && it->is_array()) {
        for (const Json& pj : *it) {
            if (!pj.is_object()) continue;
            IconStyle::Part part;
            std::string shape = pj.value("shape", std::string("Rounded"));
            part.shape = shape == "Circle"     ? IconStyle::Shape::Circle
                         : shape == "Square"   ? IconStyle::Shape::Square
                         : shape == "Diamond"  ? IconStyle::Shape::Diamond
                         : shape == "Triangle" ? IconStyle::Shape::Triangle
                         : shape == "Ring"     ? IconStyle::Shape::Ring
                                               : IconStyle::Shape::Rounded;
            if (auto c = pj.find("color"); c != pj.end()) Codec<Color>::Read(part.color, *c, ctx);
            // Without a list of exactly four entries the part keeps its default rectangle, the
            // icon's full square.
            if (auto r = pj.find("rect"); r != pj.end() && r->is_array() && r->size() == 4) {
                part.x = (*r)[0].get<float>(), part.y = (*r)[1].get<float>();
                part.w = (*r)[2].get<float>(), part.h = (*r)[3].get<float>();
            }
            if (auto a = pj.find("angle"); a != pj.end() && a->is_number())
                part.angle = a->get<float>();
            if (auto t = pj.find("thickness"); t != pj.end() && t->is_number())
                part.thickness = t->get<float>();
            s.parts.push_back(part);
        }
    }
    if (auto it = j->find("glyph"); it != j->end() && it->is_string())
        s.glyph = it->get<std::string>();
    if (auto it = j->find("glyphColor"); it != j->end())
        s.hasGlyphColor = Codec<Color>::Read(s.glyphColor, *it, ctx);
    return s;
}

}  // namespace

const IconStyle& IconFor(const std::string& spriteId) {
    static std::unordered_map<std::string, IconStyle> cache;
    auto it = cache.find(spriteId);
    // References handed out earlier stay good: an unordered_map does not move its elements when it
    // grows, and nothing is erased here.
    if (it == cache.end()) it = cache.emplace(spriteId, Load(spriteId)).first;
    return it->second;
}
