/*
 * Checks that the lists in which the platform notes sounds, effects, analytics events and ad calls
 * are cut back as they grow. One test drives each list through the real calls with numbered
 * entries and reads the numbers back, which reveals a gap, a wrong order or a lost newest entry.
 * The other calls PushRecent directly with a small cap, where the exact contents can be written
 * out.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/audio/Audio.h"
#include "platform/engine/Api.h"
#include "platform/engine/RecentRecords.h"
#include "platform/fx/Effects.h"
#include "platform/sdk/AdsSdk.h"
#include "platform/sdk/Analytics.h"

// What the platform records of the game's requests stays bounded in a long session, and what
// it keeps is the newest, in order.
namespace {

class RecentRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Analytics::Clear();
        audio =
            engine.AddSystem(std::make_unique<AudioSystem>(std::make_unique<SilentAudioBackend>()));
        fx = engine.AddSystem(std::make_unique<EffectsSystem>());
        source = engine.CreateEntity("Speaker")->AddComponent<AudioSource>();
    }
    void TearDown() override { Analytics::Clear(); }

    // The clip's name carries the number, because the name is what the audio system's record
    // keeps. The samples are silence, and each call makes a new clip.
    void PlayClip(int n) {
        auto clip = std::make_shared<AudioClip>();
        clip->name = std::to_string(n);
        clip->length = 1;
        clip->SetSamples(std::vector<float>(8, 0.0f));
        source->SetClip(clip);
        source->Play();
    }

    Engine engine;
    AudioSystem* audio = nullptr;
    EffectsSystem* fx = nullptr;
    AudioSource* source = nullptr;
    // An empty settings object is enough here, since only the list of calls is read.
    LocalAdsSdk ads{Json::object()};
    ScopedLogCapture log;
};

TEST_F(RecentRecordsTest, EveryRecordListKeepsOnlyItsNewestEntries) {
    struct Case {
        const char* what;
        std::function<void(int)> add;           // adds the record numbered n
        std::function<size_t()> size;           // entries kept
        std::function<std::string(size_t)> at;  // the number of entry i, as text
    };
    // The address up to the number has 20 characters, and url(0) has 21, so cutting at
    // url(0).size() - 1 leaves just the digits.
    const auto url = [](int n) { return "https://example.org/" + std::to_string(n); };
    // Each row pairs a call that makes a record with a way to read its number back. Vibrations are
    // sent as n + 1, so that the first is not 0, and the 1 is taken off again on reading.
    const Case cases[] = {
        {"sounds played", [&](int n) { PlayClip(n); }, [&] { return audio->played().size(); },
         [&](size_t i) { return audio->played()[i].clip; }},
        {"slow motions", [&](int n) { fx->RequestSlowMotion(0, 0.5f, float(n)); },
         [&] { return fx->records().slowMotion.size(); },
         [&](size_t i) { return std::to_string(int(fx->records().slowMotion[i].delay)); }},
        {"shakes", [&](int n) { fx->Shake(0, float(n), 0, 0); },
         [&] { return fx->records().shakes.size(); },
         [&](size_t i) { return std::to_string(int(fx->records().shakes[i].roughness)); }},
        {"vibrations", [&](int n) { fx->Vibrate(n + 1); },
         [&] { return fx->records().vibrations.size(); },
         [&](size_t i) { return std::to_string(fx->records().vibrations[i] - 1); }},
        {"web addresses", [&](int n) { fx->OpenAddress(url(n)); },
         [&] { return fx->records().urls.size(); },
         [&](size_t i) { return fx->records().urls[i].substr(url(0).size() - 1); }},
        {"analytics events",
         [&](int n) {
             Analytics::AddAdEvent(AdAction::Show, AdType::Video, "sdk", std::to_string(n));
         },
         [&] { return Analytics::events().size(); },
         [&](size_t i) { return Analytics::events()[i].fields["placement"].get<std::string>(); }},
        {"progression events",
         [&](int n) {
             // Repeated before each event, so initialising must add no entry of its own. This row
             // shares its list with the one before, whose ad events have to be pushed out
             // completely.
             Analytics::Initialize();
             Analytics::AddProgressionEvent(ProgressionStatus::Start, std::to_string(n));
         },
         [&] { return Analytics::events().size(); },
         [&](size_t i) { return Analytics::events()[i].fields["progression"].get<std::string>(); }},
        {"ad calls", [&](int n) { ads.ShowBanner(std::to_string(n)); },
         [&] { return ads.calls().size(); },
         [&](size_t i) { return ads.calls()[i].substr(std::string("ShowBanner ").size()); }},
    };
    // Goes past the cap several times and stops off a round multiple. With a cap of 8 this would
    // be 31 records, of which the last 7, numbered 24 to 30, would remain.
    const int added = int(kRecentRecordsKept) * 3 + 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int n = 0; n < added; ++n)
            c.add(n);
        // The number kept depends on where the last cut fell, so it is read and not assumed. In
        // that example the first entry expected is 31 - 7 = 24.
        const size_t kept = c.size();
        ASSERT_LE(kept, kRecentRecordsKept);
        // A cut drops the older half and not the whole list, so at least half the cap must be
        // there at any moment.
        ASSERT_GE(kept, kRecentRecordsKept / 2);  // a recent history stays readable
        // The newest entries, in the order they were made, ending with the last one.
        for (size_t i = 0; i < kept; ++i)
            ASSERT_EQ(c.at(i), std::to_string(added - int(kept) + int(i))) << "entry " << i;
    }
}

TEST(RecentRecords, AShortListIsKeptWholeAndACapOfNoneKeepsAll) {
    std::vector<int> list;
    for (int n = 0; n < 5; ++n)
        PushRecent(list, n, 8);
    EXPECT_EQ(list, (std::vector<int>{0, 1, 2, 3, 4}));
    // 5, 6 and 7 fill the list to its cap of 8. Adding 8 then removes 0 to 3, which leaves five
    // entries.
    for (int n = 5; n < 9; ++n)
        PushRecent(list, n, 8);  // the ninth drops the older half
    EXPECT_EQ(list, (std::vector<int>{4, 5, 6, 7, 8}));
    std::vector<int> all;  // a cap of 0 keeps everything, for a test reading a whole session
    for (int n = 0; n < 3000; ++n)
        PushRecent(all, n, 0);
    EXPECT_EQ(all.size(), 3000u);
}

}  // namespace
