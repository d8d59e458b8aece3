/*
 * Turns events into log items handed to the analytics log, and keeps a heartbeat going through a
 * one-shot timer that re-arms itself after each beat.
 */
#include "game/sdk/OstrelReporter.h"

#include "game/sdk/OstrelEvent.h"
#include "game/sdk/OstrelLogItem.h"

namespace pm {

OstrelReporter::OstrelReporter(AnalyticsLog& analytics, IClock& clock, FrameScheduler& scheduler)
    : _analytics(analytics), _clock(clock), _scheduler(scheduler) {}

OstrelReporter::~OstrelReporter() { _heartbeat.Dispose(); }

void OstrelReporter::Report(const std::string& ev, const nlohmann::ordered_json& params) {
    _analytics.UploadItem(OstrelLogItem::Make(ev, params, _clock.UtcNowMs()).ToJson());
}

void OstrelReporter::Start() {
    Report(OstrelEvent::GAME_START);
    _nextHeartbeat = _clock.RunTime();
    ArmHeartbeat();
}

void OstrelReporter::ArmHeartbeat() {
    // Beats keep to whole minutes from the start, however late a frame fires them.
    _nextHeartbeat += kHeartbeatSeconds;
    // The wait is measured from the due time: started at 5 s, beats are due at 65 and 125; if the
    // first fires at 65.4, the next wait is 59.6 s.
    _heartbeat.Dispose();
    _heartbeat = _scheduler.After(_nextHeartbeat - _clock.RunTime(), [this] {
        Report(OstrelEvent::HEARTBEAT);
        ArmHeartbeat();
    });
}

}  // namespace pm
