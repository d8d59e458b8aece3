#include "tests/game/sdk/SdkWorld.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace pm {
namespace {

using test::SdkWorld;
using test::TestAds;

// A missing node or text becomes a visible marker, so a wrong path fails the comparison instead of
// crashing the test.
std::string TextOf(Node* node) { return node && node->GetText() ? node->GetText()->String() : "<none>"; }

TEST(MediationSimulator, AdvertCoversTheCanvasAboveTheGameWithACountdown) {
    // Every load fills after 1 s and the video lasts 5 s; the false turns headless mode off, so
    // the advert gets a view with a close button.
    SdkWorld w(TestAds(1.0, 1.0, 5.0), false);
    // Differs from the size the world starts with, so the backdrop has to follow the canvas and
    // not a fixed size.
    w.ui.SetSize({1080, 2340});
    w.sdk->Start();
    ASSERT_TRUE(w.RunUntil([&] { return w.Adapter().HasReward(); }, 5));
    w.Adapter().ShowReward("DoubleProp");

    Node* view = w.Mediation().AdvertView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Parent(), &w.ui);
    ASSERT_TRUE(view->SortingOrder().has_value());
    EXPECT_GE(*view->SortingOrder(), 1000);
    Node* backdrop = view->Find("Backdrop");
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->Size().x, 1080);
    EXPECT_EQ(backdrop->Size().y, 2340);
    ASSERT_NE(backdrop->GetSprite(), nullptr);
    const Rgba& shade = backdrop->GetSprite()->Color();
    // Nearly opaque and nearly black, so that the game behind the advert is hidden.
    EXPECT_GT(shade.a, 0.8f);
    EXPECT_LT(shade.r + shade.g + shade.b, 0.3f);
    EXPECT_EQ(TextOf(view->Find("Card/Title")), "Test advert");
    EXPECT_EQ(TextOf(view->Find("Card/Kind")), "Rewarded video");
    EXPECT_EQ(TextOf(view->Find("Card/Countdown")), "5");

    w.RunFor(2.5);
    // The countdown rounds up: after 2.5 s of 5 there are 2.5 s left, shown as 3.
    EXPECT_EQ(TextOf(view->Find("Card/Countdown")), "3");
    EXPECT_FALSE(view->Find("Close")->ActiveSelf());
    // Now 5.5 s in, past the end of the video: the countdown gives way to the close button, and
    // the view stays up until it is closed.
    w.RunFor(3);
    EXPECT_FALSE(view->Find("Card/Countdown")->ActiveSelf());
    EXPECT_TRUE(view->Find("Close")->ActiveSelf());
    EXPECT_NE(view->Find("Close")->GetButton(), nullptr);
}

TEST(MediationSimulator, FillAndFailureRatesDecideLoads) {
    struct Case {
        double fill, failure;
        int expectedCode;
    };
    // Rates of exactly 0 and 1 take chance out of the result. The second case fills for certain
    // and still fails, so the failure rate counts even when the fill rate is full.
    for (const Case& c : {Case{0.0, 0.0, MediationSimulator::kErrorNoFill},
                          Case{1.0, 1.0, MediationSimulator::kErrorNetwork}, Case{1.0, 0.0, 0}}) {
        SdkWorld w(TestAds(c.fill, 0.5, 5.0, c.failure));
        w.sdk->Start();
        // Loads take 0.5 s here, so 10 s leaves room for both advert kinds to finish one.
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

// Records each callback with the thread it came on. The lock is needed because the simulator calls
// from its own thread while the test thread reads the names.
struct ThreadRecorder : MediationFullscreenListener {
    std::mutex mutex;
    std::vector<std::pair<std::string, std::thread::id>> calls;
    void Record(const char* what) {
        std::lock_guard lock(mutex);
        calls.emplace_back(what, std::this_thread::get_id());
    }
    std::vector<std::string> Names() {
        std::lock_guard lock(mutex);
        std::vector<std::string> names;
        for (auto& c : calls) names.push_back(c.first);
        return names;
    }
    void OnAdLoaded(const std::string&) override { Record("loaded"); }
    void OnAdLoadFailed(const std::string&, int) override { Record("load failed"); }
    void OnAdDisplayFailed(const std::string&, int, const MediationAdInfo&) override { Record("display failed"); }
    void OnAdDisplayed(const std::string&, const MediationAdInfo&) override { Record("displayed"); }
    void OnAdClicked(const std::string&, const MediationAdInfo&) override { Record("clicked"); }
    void OnAdHidden(const std::string&, const MediationAdInfo&) override { Record("hidden"); }
    void OnAdReceivedReward(const std::string&, const MediationAdInfo&) override { Record("reward"); }
};

TEST(MediationSimulator, CallbacksComeInOrderFromItsOwnThreadAndAllBeforeTheNextFrameRuns) {
    SdkWorld w;
    // Separate from the simulator inside the world's SDK, which is not started here, so the
    // recorder hears only the calls this test causes.
    MediationSimulator simulator(TestAds(1.0, 0.5, 1.0), w.random, w.scheduler, w.assets, w.ui, true);
    ThreadRecorder recorder;
    simulator.SetListener(MediationFormat::Rewarded, &recorder);
    simulator.Load(MediationFormat::Rewarded, "unit");
    ASSERT_TRUE(w.RunUntil([&] { return simulator.IsReady(MediationFormat::Rewarded, "unit"); }, 1));
    w.Frame();
    EXPECT_EQ(recorder.Names(), std::vector<std::string>{"loaded"});

    simulator.Show(MediationFormat::Rewarded, "unit");
    // A second show while the first is on screen is refused with a display failure and leaves the
    // first running to its reward and close.
    simulator.Show(MediationFormat::Rewarded, "unit");
    ASSERT_TRUE(w.RunUntil([&] { return !simulator.IsShowing(); }, 2));
    w.Frame();
    EXPECT_EQ(recorder.Names(),
              (std::vector<std::string>{"loaded", "displayed", "display failed", "reward", "hidden"}));
    std::thread::id simulatorThread = recorder.calls[0].second;
    EXPECT_NE(simulatorThread, std::this_thread::get_id());
    for (auto& call : recorder.calls) EXPECT_EQ(call.second, simulatorThread) << call.first;

    // Once taken away, the listener hears nothing more.
    simulator.Load(MediationFormat::Rewarded, "unit");
    // Taken away while the load is still pending; the 1 s run below outlasts the 0.5 s load delay,
    // so a late callback would raise the count above 5.
    simulator.SetListener(MediationFormat::Rewarded, nullptr);
    w.RunFor(1);
    EXPECT_EQ(recorder.Names().size(), 5u);
}

// A window sleeps while no frame is wanted: each hand-over must ask for the frame that waits for it.
TEST(MediationSimulator, AHandOverAsksForTheFrameThatDeliversItAndNothingElseKeepsFramesComing) {
    SdkWorld w;
    MediationSimulator simulator(TestAds(1.0, 0.5, 1.0), w.random, w.scheduler, w.assets, w.ui, true);
    ThreadRecorder recorder;
    simulator.SetListener(MediationFormat::Rewarded, &recorder);
    // Uses up any frame wanted during set-up, so that a later request can only come from the load.
    w.Frame();
    EXPECT_FALSE(w.scheduler.WantsNextFrame());

    simulator.Load(MediationFormat::Rewarded, "unit");
    ASSERT_TRUE(w.RunUntil([&] { return simulator.IsReady(MediationFormat::Rewarded, "unit"); }, 1));
    // The advert is ready but its callback has not been delivered yet, so a frame must be wanted;
    // once that frame has run, the request must be gone.
    EXPECT_TRUE(w.scheduler.WantsNextFrame());
    w.Frame();
    EXPECT_EQ(recorder.Names(), std::vector<std::string>{"loaded"});
    EXPECT_FALSE(w.scheduler.WantsNextFrame());
}

TEST(MediationSimulator, BannerIsAStripAtTheBottomEdge) {
    SdkWorld w;
    // Asking before the SDK has started is remembered: Start brings up the banner without a second
    // call.
    w.Adapter().ShowOrReShowBanner(BannerPos::BOTTOM);
    EXPECT_EQ(w.Mediation().BannerView(), nullptr) << "shown once the SDK has its configuration";
    w.sdk->Start();
    Node* banner = w.Mediation().BannerView();
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->ActiveInHierarchy());
    // With anchor and pivot both at 0 vertically, the strip's lower edge sits on the lower edge of
    // the canvas.
    EXPECT_EQ(banner->Anchor().y, 0.f);
    EXPECT_EQ(banner->Pivot().y, 0.f);
    EXPECT_EQ(banner->Size().x, w.ui.Size().x);
    // On the 1920 high canvas the strip has to stay below 240.
    EXPECT_LT(banner->Size().y, w.ui.Size().y / 8);
    w.Frame();
    EXPECT_EQ(w.Items("ad_show", "banner").size(), 1u);

    w.Adapter().HideBanner();
    EXPECT_FALSE(banner->ActiveInHierarchy());
    w.Adapter().ShowOrReShowBanner(BannerPos::BOTTOM);
    // Hiding only deactivates the node; showing again reuses it, yet counts as a new show in the
    // log.
    EXPECT_EQ(w.Mediation().BannerView(), banner);
    EXPECT_TRUE(banner->ActiveInHierarchy());
    w.Frame();
    EXPECT_EQ(w.Items("ad_show", "banner").size(), 2u);
}

}  // namespace
}  // namespace pm
