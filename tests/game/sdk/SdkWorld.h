#pragma once
// A small world for advert SDK tests: virtual time, a UI root, the analytics log in a temporary folder and
// the SDK over the mediation stand-in, with helpers to run frames and read the uploaded log items.
#include "engine/assets/AssetLoader.h"
#include "engine/core/Clock.h"
#include "engine/core/FrameScheduler.h"
#include "engine/core/Random.h"
#include "engine/scene/Node.h"
#include "game/sdk/AnalyticsLog.h"
#include "game/sdk/OstrelSdk.h"
#include "game/shell/Settings.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualTime.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace pm::test {

inline AdSimulation TestAds(double fillRate = 1.0, double loadDelaySeconds = 1.0, double videoSeconds = 5.0,
                            double failureRate = 0.0) {
    return AdSimulation{fillRate, loadDelaySeconds, videoSeconds, failureRate};
}

struct SdkWorld : VirtualTime {
    Random random{11};
    AssetLoader assets{std::filesystem::path(PM_SOURCE_DIR) / "assets", nullptr};
    Node ui{"UI"};
    TempDir dir;
    AnalyticsLog analytics{dir.Path(), clock};
    Settings settings;
    std::unique_ptr<OstrelSdk> sdk;

    // The advert timings of these tests were set on spans that end only once the frame times reach them.
    explicit SdkWorld(AdSimulation ads = TestAds(), bool headless = true) : VirtualTime(SpanEnd::Reached) {
        ui.SetSize({1080, 1920});
        settings.ads = ads;
        sdk = std::make_unique<OstrelSdk>(settings, analytics, clock, scheduler, random, assets, ui, headless);
    }
    ~SdkWorld() { sdk.reset(); }

    MediationSimulator& Mediation() { return sdk->Mediation(); }
    AdapterInterface& Adapter() { return sdk->Adapter(); }

    // The log items uploaded so far, in order; with an event name, only those.
    std::vector<nlohmann::json> Items(const std::string& ev = "") const {
        std::vector<nlohmann::json> items;
        std::ifstream in(analytics.Path());
        for (std::string line; std::getline(in, line);) {
            auto j = nlohmann::json::parse(line);
            if (j.value("type", "") != "log") continue;
            if (ev.empty() || j["item"]["ev"] == ev) items.push_back(j["item"]);
        }
        return items;
    }
    // Items of one event about one advert kind.
    std::vector<nlohmann::json> Items(const std::string& ev, const std::string& adtype) const {
        std::vector<nlohmann::json> items;
        for (auto& item : Items(ev))
            if (nlohmann::json::parse(item["value"].get<std::string>()).value("adtype", "") == adtype)
                items.push_back(item);
        return items;
    }
    static nlohmann::json Params(const nlohmann::json& item) {
        return nlohmann::json::parse(item["value"].get<std::string>());
    }
    static int64_t Ts(const nlohmann::json& item) { return std::stoll(item["clientTs"].get<std::string>()); }
};

}  // namespace pm::test
