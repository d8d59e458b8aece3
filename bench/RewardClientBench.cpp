// The reward client's hot paths: one pop decision through the decision tree, and one parse of a
// configuration reply of eight currencies (the sample the reward server ships, if present).
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/io/HttpClient.h"
#include "engine/io/Preferences.h"
#include "game/rewardclient/RdmAchievementManager.h"
#include "game/rewardclient/RdmCallbackManager.h"
#include "game/rewardclient/RdmConfigManager.h"
#include "game/rewardclient/RdmPopManager.h"
#include "game/rewardclient/RdmStore.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace pm {
namespace {

using Json = nlohmann::ordered_json;

// Eight currencies with items, conditions and pop rules of every kind, for when no sample is at hand.
std::string OwnFixture() {
    // The ordered JSON type keeps members in the order they are written here, so the text of the
    // reply is the same on each run.
    Json currencies = Json::array();
    const char* names[] = {"PayPal", "Amazon", "Custom_Coupon", "iPhone12", "PPBIG", "AMBIG", "iPhone", "PS5"};
    for (const char* name : names) {
        Json items = Json::array();
        for (int v : {10, 50, 100}) {
            // Numbers travel as strings: the item of value 50 under "PayPal" becomes item_name
            // "PayPal50" with value "50".
            items.push_back(
                {{"item_name", std::string(name) + std::to_string(v)},
                 {"value", std::to_string(v)},
                 {"item_conditions", Json::array({{{"name", "active_day"}, {"param", "3"}, {"op", "moreThan"}},
                                                  {{"name", "cp_level"}, {"param", "10"}, {"op", "moreThan"}}})}});
        }
        Json rules = Json::array();
        // Each event yields two rules under different event names: "MergePP" gets the interval
        // rule and "MergePP2" the rate rule with a coin rule. Six events make twelve rules for a
        // currency.
        for (const char* event : {"FreePP", "MergePP", "LevelPP", "PassPP", "BigNumberPP", "SignPP"}) {
            rules.push_back(
                {{"name", "event_with_interval"}, {"pick_condition", "ad"}, {"param", "2"}, {"event", event}});
            rules.push_back({{"name", "event_with_rate"},
                             {"pick_condition", "direct"},
                             {"param", "50"},
                             {"event", std::string(event) + "2"},
                             {"coin_rule_name", "fixed_coin"},
                             {"coin_num", "0.5"}});
        }
        currencies.push_back(
            {{"currency", name},
             {"is_float", "1"},
             {"item_configs", items},
             {"pop_rules", rules},
             {"cash_rule",
              {{"name", "cost_total"},
               {"params",
                Json::array({{{"param", "0,0.5,1"}}, {{"param", "10,0.1,0.3"}}, {{"param", "50,0.01,0.05"}}})}}}});
    }
    // The envelope has to match the one SampleReply builds, since both go to the same parser.
    return Json{{"isSuccess", true}, {"data", {{"mulit_currency", currencies}}}}.dump();
}

// The reward server's sample data wrapped as its configuration reply.
std::string SampleReply() {
    std::ifstream in(std::filesystem::path(PM_SOURCE_DIR) / "assets/rewardd/config.json");
    if (!in) return OwnFixture();
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions switched off, malformed text comes back as a discarded value, so a broken
    // sample leads to the built-in fixture just as an absent one does.
    auto data = Json::parse(text.str(), nullptr, false);
    if (data.is_discarded()) return OwnFixture();
    return Json{{"isSuccess", true}, {"data", data}}.dump();
}

void BM_RewardConfigParse(benchmark::State& state) {
    Log::SetQuiet(true);
    // Built once before the loop, so that reading the file and writing the JSON text stay out of
    // the measured time.
    const std::string reply = SampleReply();
    for (auto _ : state) {
        auto config = RdmNS::RdmConfigManager::Parse(reply);
        if (!config) {
            state.SkipWithError("the sample configuration does not parse");
            // After SkipWithError the loop has to be left by hand; breaking rather than returning
            // still reaches the line that turns logging back on.
            break;
        }
        benchmark::DoNotOptimize(config);
    }
    // Iterations times the length of the reply, which lets the library report bytes per second as
    // well as time per parse.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(reply.size()));
    Log::SetQuiet(false);
}
BENCHMARK(BM_RewardConfigParse);

void BM_RewardPopDecision(benchmark::State& state) {
    Log::SetQuiet(true);
    // mkdtemp overwrites the six X characters in place, so the path must be a writable string, and
    // after the call it holds the name of the folder that was made.
    std::string pattern = (std::filesystem::temp_directory_path() / "pathmerge-rdm-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    std::filesystem::path dir(pattern);
    {
        // The objects below are built from the ones above them, so their order matters: they are
        // destroyed in reverse, and all of them are gone before the folder is removed.
        Preferences preferences(dir / "preferences.json");
        RdmNS::RdmStore store(preferences);
        HttpClient http;
        RdmNS::RdmCallbackManager callbacks(http, "Qw7rTp2Lm9Zc4Vb8");
        VirtualClock clock;
        // The time address is on loopback, so a request to it would not leave the machine.
        RdmNS::RdmAchievementManager achievements(store, callbacks, clock, "http://127.0.0.1:1/timestamp");
        Random random(1);
        auto config = RdmNS::RdmConfigManager::Parse(SampleReply());
        if (!config) {
            state.SkipWithError("the sample configuration does not parse");
        } else {
            // The configuration is declared before the pop manager and so outlives it. In the
            // built-in fixture "PayPal" has an interval rule for "MergePP", so the decision has a
            // rule to find.
            RdmNS::RdmPopManager pop(*config, achievements, random, clock);
            for (auto _ : state) benchmark::DoNotOptimize(pop.ShowCollectWithEvent("PayPal", "MergePP"));
        }
    }
    // Also reached when the configuration does not parse, because that branch only marks the
    // benchmark as skipped and does not return.
    std::filesystem::remove_all(dir);
    Log::SetQuiet(false);
}
BENCHMARK(BM_RewardPopDecision);

}  // namespace
}  // namespace pm
