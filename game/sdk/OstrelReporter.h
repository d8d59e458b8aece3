#pragma once
// Uploads the advert SDK's log items, with the start report and a heartbeat every minute of run time.
#include "engine/core/Clock.h"
#include "engine/core/FrameScheduler.h"
#include "game/sdk/AnalyticsLog.h"

#include <nlohmann/json.hpp>

#include <string>

namespace pm {

class OstrelReporter {
public:
    static constexpr double kHeartbeatSeconds = 60.0;

    OstrelReporter(AnalyticsLog& analytics, IClock& clock, FrameScheduler& scheduler);
    ~OstrelReporter();
    OstrelReporter(const OstrelReporter&) = delete;
    OstrelReporter& operator=(const OstrelReporter&) = delete;

    // One log item for the event, stamped with the device time.
    void Report(const std::string& ev, const nlohmann::ordered_json& params = nlohmann::ordered_json::object());
    // "game_start" now, then "heartbeat" every 60 s on the frame clock.
    void Start();

private:
    void ArmHeartbeat();

    AnalyticsLog& _analytics;
    IClock& _clock;
    FrameScheduler& _scheduler;
    TimerHandle _heartbeat;
    double _nextHeartbeat = 0;
};

}  // namespace pm
