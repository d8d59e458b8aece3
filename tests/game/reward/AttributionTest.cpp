/*
 * Runs the attribution report on a virtual clock and checks who hears it and what is uploaded.
 * Attribution schedules its report on the shared scheduler after the delay in the settings, then
 * tells the listeners and sends one log item through the reporter. A listener is tied to the token
 * it was given, so the tests keep, reset or destroy tokens to decide who still hears. The delay
 * and network are set before Attribution is built, and nothing happens until RunFor steps the
 * frames.
 */
#include "game/sdk/Attribution.h"

#include "engine/core/FrameScheduler.h"
#include "game/sdk/AnalyticsLog.h"
#include "game/sdk/OstrelReporter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace pm {
namespace {

// Members are built in declaration order, and later ones take earlier ones: the scheduler needs
// the clock, the log needs the directory and the clock, and the reporter needs all of these. Keep
// that order when adding a member.
struct AttributionTest : ::testing::Test {
    VirtualClock clock;
    FrameScheduler scheduler{clock};
    Settings settings;
    test::TempDir dir;
    AnalyticsLog analytics{dir.Path(), clock};
    OstrelReporter reporter{analytics, clock, scheduler};

    // The "ev" and parsed "value" of every log item uploaded so far.
    std::vector<std::pair<std::string, nlohmann::json>> Items() const {
        std::vector<std::pair<std::string, nlohmann::json>> items;
        std::ifstream in(analytics.Path());
        for (std::string line; std::getline(in, line);) {
            // An item's value is itself JSON text stored in a string, so it is parsed a second
            // time to compare as an object.
            auto item = nlohmann::json::parse(line)["item"];
            items.emplace_back(item["ev"], nlohmann::json::parse(item["value"].get<std::string>()));
        }
        return items;
    }

    // Steps whole frames, each moving the clock before running due actions and timers. The last
    // frame may pass the requested end a little, which is why the tests stay 0.1 seconds away from
    // a deadline on either side.
    void RunFor(double seconds) {
        double end = clock.RunTime() + seconds;
        while (clock.RunTime() < end) {
            clock.BeginFrame();
            scheduler.RunActions();
            scheduler.FireTimers();
        }
    }
};

TEST_F(AttributionTest, EveryListenerHearsTheReportOnceAfterTheDelay) {
    settings.attribution = {2.0, "applovin"};
    Attribution attribution(scheduler, settings, reporter);
    std::vector<std::string> heard;
    // The tokens are kept in locals because dropping one ends its listener.
    auto a =
        attribution.SetAttributionInfoListener([&](const AttributionInfo& i) { heard.push_back("a:" + i.network); });
    auto b =
        attribution.SetAttributionInfoListener([&](const AttributionInfo& i) { heard.push_back("b:" + i.network); });
    RunFor(1.9);
    EXPECT_TRUE(heard.empty());
    EXPECT_FALSE(attribution.Reported());
    RunFor(0.2);
    EXPECT_EQ(heard, (std::vector<std::string>{"a:applovin", "b:applovin"}));
    RunFor(30);
    EXPECT_EQ(heard.size(), 2u);

    // Registering after the report calls the listener at once, inside the registration; no frame
    // runs before the check.
    auto late =
        attribution.SetAttributionInfoListener([&](const AttributionInfo& i) { heard.push_back("late:" + i.network); });
    EXPECT_EQ(heard.back(), "late:applovin");
    ASSERT_TRUE(attribution.Reported());
    EXPECT_EQ(attribution.Reported()->network, "applovin");
}

TEST_F(AttributionTest, TheReportIsUploadedOnceAsAttrOnWithTheNetwork) {
    settings.attribution = {2.0, "applovin"};
    Attribution attribution(scheduler, settings, reporter);
    RunFor(1.9);
    EXPECT_TRUE(Items().empty());
    RunFor(60);
    auto items = Items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].first, "attr_on");
    EXPECT_EQ(items[0].second, (nlohmann::json{{"network", "applovin"}}));
}

TEST_F(AttributionTest, TheDefaultNetworkIsOrganic) {
    Attribution attribution(scheduler, settings, reporter);
    std::string network;
    auto token = attribution.SetAttributionInfoListener([&](const AttributionInfo& i) { network = i.network; });
    RunFor(settings.attribution.delaySeconds + 0.1);
    EXPECT_EQ(network, "organic");
}

TEST_F(AttributionTest, DroppedListenersHearNothingEvenWhenDroppedDuringTheReport) {
    Attribution attribution(scheduler, settings, reporter);
    int heard = 0;
    auto dropped = attribution.SetAttributionInfoListener([&](const AttributionInfo&) { ++heard; });
    dropped.Reset();
    // The token sits behind a pointer, created empty, so that the first callback can destroy it
    // before the second listener's turn. Registration order matters here, as the first listener
    // has to be called first. The weights tell the failures apart: 1 is right, 2 means the dropped
    // listener was called, and 101 means the second one was.
    auto second = std::make_unique<Attribution::ListenerToken>();
    auto first = attribution.SetAttributionInfoListener([&](const AttributionInfo&) {
        ++heard;
        second.reset();
    });
    *second = attribution.SetAttributionInfoListener([&](const AttributionInfo&) { heard += 100; });
    RunFor(settings.attribution.delaySeconds + 0.1);
    EXPECT_EQ(heard, 1);
}

TEST_F(AttributionTest, NoReportAfterTheSdkIsGone) {
    int heard = 0;
    // The token is declared outside the block so that it outlives the Attribution that issued it.
    // The pending report must end with its owner, and resetting the token afterwards must still
    // work.
    Attribution::ListenerToken token;
    {
        Attribution attribution(scheduler, settings, reporter);
        token = attribution.SetAttributionInfoListener([&](const AttributionInfo&) { ++heard; });
    }
    RunFor(settings.attribution.delaySeconds + 0.1);
    EXPECT_EQ(heard, 0);
    token.Reset();
}

}  // namespace
}  // namespace pm
