// Designer assets, read strictly: the first byte picks the reader, the rest is the file.
// Templates and scenes (every component's fields), tables, animators, sound presets, music.

#include "FuzzSupport.h"
#include "core/ExperienceData.h"
#include "core/WorldLevelsList.h"
#include "meta/Equipment.h"
#include "meta/Loot.h"
#include "meta/PassiveBuffs.h"
#include "platform/anim/Controller.h"
#include "platform/audio/Synth.h"
#include "platform/engine/Template.h"
#include "player/LevelUpSkillsList.h"

namespace {

// Reads into a throwaway table; what the context collects is dropped, because only a crash or a
// sanitizer report counts as a finding.
template <class T>
void ReadTable(const Json& j) {
    T table;
    ReadContext ctx(ReadContext::Mode::Strict, "fuzz.json");
    T::Fields().Read(table, j, ctx);
}

}  // namespace

// Text that is not JSON returns before a reader is chosen. A first byte of 23 gives 23 % 10 = 3,
// the world levels. A new reader needs a larger modulus as well as a case, and that changes which
// reader existing corpus files reach.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::string error;
    auto j = ParseJson(fuzz::Text(data + 1, size - 1), error);
    if (!j) return 0;
    TemplateLibrary& library = TemplateLibrary::Get();
    switch (data[0] % 10) {
        case 0:
            // Define only hands over the JSON; the Load after it is there to drive the template
            // reader, and its error is an accepted outcome.
            library.Define("fuzz/template", *j);
            (void)library.Load("fuzz/template", error);
            break;
        case 1:
            library.DefineScene("fuzz/scene", *j);
            (void)library.LoadScene("fuzz/scene", error);
            break;
        case 2:
            ReadTable<EquipmentList>(*j);
            break;
        case 3:
            ReadTable<WorldLevelsList>(*j);
            break;
        case 4:
            ReadTable<LootList>(*j);
            break;
        case 5:
            ReadTable<GameExperienceData>(*j);
            break;
        case 6:
            // Two tables share this selector, so each input here is tried against both layouts.
            ReadTable<PassiveBuffSkillsList>(*j);
            ReadTable<LevelUpSkillsList>(*j);
            break;
        case 7:
            (void)anim::Compile(*j, "fuzz", "fuzz.json", error);
            break;
        case 8:
            (void)ParseSoundPreset(*j, "fuzz.json", error);
            break;
        case 9:
            (void)ParseMusicPattern(*j, "fuzz.json", error);
            break;
    }
    // The library outlives this call and the same two asset names are used again, so results
    // cached for this input must not be left for the next.
    library.ClearCache();
    return 0;
}
