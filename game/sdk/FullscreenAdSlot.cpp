/*
 * Registers a relay with the mediation for one format and drives the load and retry cycle of one
 * unit id. The relay calls the controller, not the slot, so the controller has to pass load
 * results on through OnLoaded and OnLoadFailed. Without that the failure count and the retry timer
 * stand still.
 */
#include "game/sdk/FullscreenAdSlot.h"

#include "engine/core/Log.h"
#include "game/sdk/AdControllerSupport.h"
#include "game/sdk/MediationBridge.h"

namespace pm {

FullscreenAdSlot::FullscreenAdSlot(MediationSimulator& mediation, FrameScheduler& scheduler,
                                   MainThreadDispatcher& dispatcher, MediationFormat format, std::string logName,
                                   MediationFullscreenListener& controller)
    : _mediation(mediation), _scheduler(scheduler), _format(format), _logName(std::move(logName)),
      _relay(dispatcher, controller) {
    _mediation.SetListener(_format, &_relay);
}

FullscreenAdSlot::~FullscreenAdSlot() {
    _retry.Dispose();
    // Another slot may have registered for the format since; its relay must stay.
    if (_mediation.Listener(_format) == &_relay) _mediation.SetListener(_format, nullptr);
}

void FullscreenAdSlot::Init(const std::string& unitId) {
    if (!IsUsableUnitId(unitId)) return;
    _hasInit = true;
    _unitId = unitId;
    Load();
}

bool FullscreenAdSlot::IsReady() const { return _hasInit && _mediation.IsReady(_format, _unitId); }

void FullscreenAdSlot::Show() {
    if (!_hasInit) return;
    _mediation.Show(_format, _unitId);
}

void FullscreenAdSlot::Load() {
    // A load asked for now replaces a waiting retry, which would otherwise ask a second time.
    _retry.Dispose();
    Log::Info("[{0}]try to load {0} {1}", _logName, _unitId);
    _mediation.Load(_format, _unitId);
}

void FullscreenAdSlot::OnLoaded() { _retryAttempt = 0; }

void FullscreenAdSlot::OnLoadFailed() {
    // Counted before the delay is worked out, so the first failure waits 2^1 = 2 seconds and the
    // third 8.
    ++_retryAttempt;
    _retry.Dispose();
    _retry = _scheduler.After(RetryDelaySeconds(_retryAttempt), [this] { Load(); });
}

}  // namespace pm
