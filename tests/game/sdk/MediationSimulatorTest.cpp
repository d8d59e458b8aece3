#include "tests/game/sdk/SdkWorld.h"

#include <gtest/gtest.h>

namespace pm {
namespace {

using test::SdkWorld;
using test::TestAds;

std::string TextOf(Node* node) { return node && node->GetText() ? node->GetText()->text : "<none>"; }

TEST(MediationSimulator, AdvertCoversTheCanvasAboveTheGameWithACountdown) {
    SdkWorld w(TestAds(1.0, 1.0, 5.0), false);
    w.ui.size = {1080, 2340};
    w.sdk->Start();
    ASSERT_TRUE(w.RunUntil([&] { return w.Adapter().HasReward(); }, 5));
    w.Adapter().ShowReward("DoubleProp");

    Node* view = w.Mediation().AdvertView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Parent(), &w.ui);
    ASSERT_TRUE(view->sortingOrder.has_value());
    EXPECT_GE(*view->sortingOrder, 1000);
    Node* backdrop = view->Find("Backdrop");
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->size.x, 1080);
    EXPECT_EQ(backdrop->size.y, 2340);
    ASSERT_NE(backdrop->GetSprite(), nullptr);
    EXPECT_GT(backdrop->GetSprite()->color.a, 0.8f);
    EXPECT_LT(backdrop->GetSprite()->color.r + backdrop->GetSprite()->color.g + backdrop->GetSprite()->color.b, 0.3f);
    EXPECT_EQ(TextOf(view->Find("Card/Title")), "Test advert");
    EXPECT_EQ(TextOf(view->Find("Card/Kind")), "Rewarded video");
    EXPECT_EQ(TextOf(view->Find("Card/Countdown")), "5");

    w.RunFor(2.5);
    EXPECT_EQ(TextOf(view->Find("Card/Countdown")), "3");
    EXPECT_FALSE(view->Find("Close")->activeSelf);
    w.RunFor(3);
    EXPECT_FALSE(view->Find("Card/Countdown")->activeSelf);
    EXPECT_TRUE(view->Find("Close")->activeSelf);
    EXPECT_NE(view->Find("Close")->GetButton(), nullptr);
}

TEST(MediationSimulator, FillAndFailureRatesDecideLoads) {
    struct Case {
        double fill, failure;
        int expectedCode;
    };
    for (const Case& c : {Case{0.0, 0.0, MediationSimulator::kErrorNoFill},
                          Case{1.0, 1.0, MediationSimulator::kErrorNetwork}, Case{1.0, 0.0, 0}}) {
        SdkWorld w(TestAds(c.fill, 0.5, 5.0, c.failure));
        w.sdk->Start();
        w.RunFor(10);
        auto fails = w.Items("ad_load_fail", "reward");
        if (c.expectedCode == 0) {
            EXPECT_TRUE(fails.empty());
            EXPECT_TRUE(w.Adapter().HasReward() && w.Adapter().HasInterstitial());
        } else {
            ASSERT_FALSE(fails.empty()) << "fill " << c.fill << " failure " << c.failure;
            EXPECT_EQ(SdkWorld::Params(fails[0])["code"], std::to_string(c.expectedCode));
            EXPECT_FALSE(w.Adapter().HasReward() || w.Adapter().HasInterstitial());
        }
    }
}

TEST(MediationSimulator, BannerIsAStripAtTheBottomEdge) {
    SdkWorld w;
    w.Adapter().ShowOrReShowBanner(BannerPos::BOTTOM);
    EXPECT_EQ(w.Mediation().BannerView(), nullptr) << "shown once the SDK has its configuration";
    w.sdk->Start();
    Node* banner = w.Mediation().BannerView();
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->ActiveInHierarchy());
    EXPECT_EQ(banner->anchor.y, 0.f);
    EXPECT_EQ(banner->pivot.y, 0.f);
    EXPECT_EQ(banner->size.x, w.ui.size.x);
    EXPECT_LT(banner->size.y, w.ui.size.y / 8);
    EXPECT_EQ(w.Items("ad_show", "banner").size(), 1u);

    w.Adapter().HideBanner();
    EXPECT_FALSE(banner->ActiveInHierarchy());
    w.Adapter().ShowOrReShowBanner(BannerPos::BOTTOM);
    EXPECT_EQ(w.Mediation().BannerView(), banner);
    EXPECT_TRUE(banner->ActiveInHierarchy());
    EXPECT_EQ(w.Items("ad_show", "banner").size(), 2u);
}

}  // namespace
}  // namespace pm
