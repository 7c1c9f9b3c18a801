// The player save record: JSON text of a record with many owned pieces, reading it back,
// and the store write of a typical record. The whole save is split into its JSON text and the
// store's part (SQLite and the sync to disk); run with TMPDIR on a tmpfs to see the store's
// part without the sync. Target: the whole save of 1 000 pieces under 5 ms.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/PlayerData.h"
#include "platform/store/SettingsStore.h"
#include "support/TempDir.h"

namespace {

PlayerData RecordWith(int pieces) {
    PlayerData pd;
    pd.playerName = "Hero";
    for (int i = 0; i < pieces; ++i) {
        SaveEquipment e;
        e.equipmentID = "weapon_thornwand";
        e.equipmentName = "Thorn Wand";
        e.equipmentDescription = "A wand grown from a rose bush; its spells bite.";
        e.equipmentType = EquipmentType::Weapon;
        e.icon = "icons/weapon_thornwand";
        e.spawn3dTemplate = "templates/pickups/equipment_weapon";
        e.upgradableStats = {EquipmentType::Weapon,
                             EquipmentLevellingStats::StatsType::Attack_Damage, 35};
        BonusStats b;
        b.statsType = StatsType::Critical_Chance;
        b.bonusValue = 4;
        b.finalFlatValue = 5;
        e.bonusStats = {b, b};
        e.instance_id = 100000 + i;
        e.max_level = 20;
        e.upgrade_required_gold = 220;
        pd.equipmentList.push_back(e);
    }
    for (const char* id :
         {"maxhealth", "attackdamage", "attackspeed", "collisiondamage", "moregold", "moreloot"}) {
        SavePassiveBuffs b;
        b.skill_id = id;
        b.statsPerLevel = 0.05f;
        pd.passiveBuffsList.push_back(b);
    }
    pd.lootList = {{"core_weapon", 3}, {"core_hat", 1}, {"core_ring", 7}};
    return pd;
}

void BM_WriteRecordJson(benchmark::State& state) {
    PlayerData pd = RecordWith(static_cast<int>(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text = WriteToJsonText(pd);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteRecordJson)->Arg(20)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_ReadRecordJson(benchmark::State& state) {
    std::string text = WriteToJsonText(RecordWith(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        PlayerData pd;
        std::string err;
        ReadFromJsonText(pd, text, err);
        benchmark::DoNotOptimize(pd);
    }
}
BENCHMARK(BM_ReadRecordJson)->Arg(20)->Arg(1000)->Unit(benchmark::kMicrosecond);

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

// A save as the game does it: JSON text, then the durable store write. With `storeOnly` the
// text is written before the clock starts, leaving the store's part.
void SaveRounds(benchmark::State& state, bool storeOnly) {
    TempDir dir;
    std::string error;
    auto store = OpenSqliteSettingsStore(dir / "store.sqlite", error);
    if (!store) {
        state.SkipWithError(error.c_str());
        return;
    }
    PlayerData pd = RecordWith(static_cast<int>(state.range(0)));
    std::vector<double> times;
    for (auto _ : state) {
        pd.goldCoins += 1;  // an unchanged value would let the store skip the write
        std::string text;
        if (storeOnly) text = WriteToJsonText(pd);
        auto start = std::chrono::steady_clock::now();
        if (!storeOnly) text = WriteToJsonText(pd);
        store->SetString("playersavedata", text);
        double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(t);
        times.push_back(t);
    }
    if (store->GetString("playersavedata") != WriteToJsonText(pd))
        state.SkipWithError("the store holds a different record");
    state.counters["p50_ms"] = Percentile(times, 0.50) * 1e3;
    state.counters["p99_ms"] = Percentile(times, 0.99) * 1e3;
}

void BM_SaveRecordToStore(benchmark::State& state) {
    SaveRounds(state, false);
}
BENCHMARK(BM_SaveRecordToStore)
    ->Arg(20)
    ->Arg(1000)
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

void BM_StoreWriteOfRecordText(benchmark::State& state) {
    SaveRounds(state, true);
}
BENCHMARK(BM_StoreWriteOfRecordText)
    ->Arg(1000)
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
