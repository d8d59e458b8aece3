/*
 * Checks the text form of advert reports in two layers. The builder functions turn their arguments
 * into ordered parameters whose values are all strings, and OstrelLogItem packs such parameters
 * into one log item with a time and a running index. Key order is part of what is checked, which
 * is why the comparisons use lists of pairs and ordered JSON. The index is shared by all threads,
 * so the last test takes numbers from several at once.
 */
#include "game/sdk/OstrelLogItem.h"
#include "game/sdk/OstrelReports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace pm {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Keeps the order of the keys. A value that is not text fails the test but is still dumped, so the
// comparison that follows can show the whole list.
Pairs Flatten(const nlohmann::ordered_json& params) {
    Pairs out;
    for (auto& [key, value] : params.items()) {
        EXPECT_TRUE(value.is_string()) << key << " is not text";
        out.emplace_back(key, value.is_string() ? value.get<std::string>() : value.dump());
    }
    return out;
}

// The builders take this record by pointer. Its extra entries come first in the expected
// parameters, then the three ids, then the fields common to all reports.
const OstrelCallbackInfo kInfo{.networkFirmId = "15",
                               .adsourceId = "src_9",
                               .networkPlacementId = "net_pl",
                               .extra = {{"revenue", "0.02"}, {"format", "video"}}};

struct ReportCase {
    const char* name;
    nlohmann::ordered_json params;
    Pairs expected;
};

class ReportParameters : public ::testing::TestWithParam<ReportCase> {};

// Comparing vectors of pairs makes a changed order fail as well as a changed value.
TEST_P(ReportParameters, AreTextInTheirOrder) { EXPECT_EQ(Flatten(GetParam().params), GetParam().expected); }

// The cases pin the edges: a negative code becomes the text -1000, an empty message keeps its key,
// and a null record leaves its keys out instead of writing them empty. The lambda turns each case
// name into a test name, so names must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Builders, ReportParameters,
    ::testing::Values(
        ReportCase{"load", BuildAdLoad("simulator", "rv_unit", OstrelAdType::reward),
                   {{"mediationType", "simulator"}, {"unitId", "rv_unit"}, {"adtype", "reward"}}},
        ReportCase{"loadFail", BuildAdLoadFail("simulator", "int_unit", OstrelAdType::interstitial, -1000, ""),
                   {{"mediationType", "simulator"},
                    {"unitId", "int_unit"},
                    {"adtype", "interstitial"},
                    {"code", "-1000"},
                    {"message", ""}}},
        ReportCase{"showWithRecord", BuildAdShow("simulator", "rv_unit", OstrelAdType::reward, &kInfo),
                   {{"revenue", "0.02"},
                    {"format", "video"},
                    {"network_firm_id", "15"},
                    {"adsource_id", "src_9"},
                    {"network_placement_id", "net_pl"},
                    {"mediationType", "simulator"},
                    {"unitId", "rv_unit"},
                    {"adtype", "reward"}}},
        ReportCase{"showWithoutRecord", BuildAdShow("simulator", "bn_unit", OstrelAdType::banner, nullptr),
                   {{"mediationType", "simulator"}, {"unitId", "bn_unit"}, {"adtype", "banner"}}},
        ReportCase{"click", BuildAdClick("simulator", "int_unit", OstrelAdType::interstitial, &kInfo),
                   {{"revenue", "0.02"},
                    {"format", "video"},
                    {"network_firm_id", "15"},
                    {"adsource_id", "src_9"},
                    {"network_placement_id", "net_pl"},
                    {"mediationType", "simulator"},
                    {"unitId", "int_unit"},
                    {"adtype", "interstitial"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OstrelLogItem, HoldsParametersAsTextWithTheDeviceTime) {
    auto params = BuildAdLoad("simulator", "rv_unit", OstrelAdType::reward);
    auto item = OstrelLogItem::Make("ad_load", params, 1767225600123).ToJson();
    std::vector<std::string> keys;
    for (auto& [key, value] : item.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"value", "ev", "clientTs", "logIndex"}));
    // The parameters are stored as serialized text inside the item, not as a nested object, so a
    // reader has to parse the value a second time.
    EXPECT_EQ(item["value"], params.dump());
    EXPECT_EQ(item["ev"], "ad_load");
    EXPECT_EQ(item["clientTs"], "1767225600123");

    EXPECT_EQ(OstrelLogItem::Make("heartbeat", nlohmann::ordered_json::object(), 0).value, "{}");
    // Null parameters must give the same text as an empty object, so that the value can still be
    // parsed as an object.
    EXPECT_EQ(OstrelLogItem::Make("heartbeat", nullptr, 0).value, "{}");
}

TEST(OstrelLogItem, IndexRunsWithoutGapsOrRepeatsAcrossThreads) {
    constexpr int kThreads = 8, kEach = 400;
    std::vector<std::vector<int64_t>> taken(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&taken, t] {
            // Each thread appends only to its own list, and the outer vector keeps its size, so
            // the test needs no lock of its own.
            for (int i = 0; i < kEach; ++i) taken[t].push_back(OstrelLogItem::Make("ad_load", {}, 0).logIndex);
        });
    for (auto& t : threads) t.join();

    std::vector<int64_t> all;
    for (auto& mine : taken) {
        // Within one thread, later items get later numbers; a repeat would pass here and is caught
        // further down.
        EXPECT_TRUE(std::is_sorted(mine.begin(), mine.end()));
        all.insert(all.end(), mine.begin(), mine.end());
    }
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
    // 3200 numbers that span 3199 and hold no repeat can leave no gap. The first number is not
    // checked, because earlier tests in the same process may have taken some.
    EXPECT_EQ(all.back() - all.front(), kThreads * kEach - 1);
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    EXPECT_GT(OstrelLogItem::Make("ad_load", {}, 0).logIndex, all.back());
}

}  // namespace
}  // namespace pm
