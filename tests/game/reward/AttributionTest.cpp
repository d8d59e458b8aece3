#include "game/sdk/Attribution.h"

#include "engine/core/FrameScheduler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pm {
namespace {

struct AttributionTest : ::testing::Test {
    VirtualClock clock;
    FrameScheduler scheduler{clock};
    Settings settings;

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
    Attribution attribution(scheduler, settings);
    std::vector<std::string> heard;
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

    auto late =
        attribution.SetAttributionInfoListener([&](const AttributionInfo& i) { heard.push_back("late:" + i.network); });
    EXPECT_EQ(heard.back(), "late:applovin");
    ASSERT_TRUE(attribution.Reported());
    EXPECT_EQ(attribution.Reported()->network, "applovin");
}

TEST_F(AttributionTest, TheDefaultNetworkIsOrganic) {
    Attribution attribution(scheduler, settings);
    std::string network;
    auto token = attribution.SetAttributionInfoListener([&](const AttributionInfo& i) { network = i.network; });
    RunFor(settings.attribution.delaySeconds + 0.1);
    EXPECT_EQ(network, "organic");
}

TEST_F(AttributionTest, DroppedListenersHearNothingEvenWhenDroppedDuringTheReport) {
    Attribution attribution(scheduler, settings);
    int heard = 0;
    auto dropped = attribution.SetAttributionInfoListener([&](const AttributionInfo&) { ++heard; });
    dropped.Reset();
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
    Attribution::ListenerToken token;
    {
        Attribution attribution(scheduler, settings);
        token = attribution.SetAttributionInfoListener([&](const AttributionInfo&) { ++heard; });
    }
    RunFor(settings.attribution.delaySeconds + 0.1);
    EXPECT_EQ(heard, 0);
    token.Reset();
}

}  // namespace
}  // namespace pm
