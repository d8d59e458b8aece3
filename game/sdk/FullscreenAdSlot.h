#pragma once
// One fullscreen advert format kept loaded for its controller: loads once a usable unit id is known, retries
// failed loads with a growing wait on the frame clock, and shows the loaded advert. The mediation SDK's
// callbacks reach the controller on the main thread.
#include "engine/core/FrameScheduler.h"
#include "game/sdk/MainThreadDispatcher.h"
#include "game/sdk/MainThreadListeners.h"
#include "game/sdk/MediationListeners.h"
#include "game/sdk/MediationSimulator.h"

#include <string>

namespace pm {

class FullscreenAdSlot {
public:
    // The controller hears the format's callbacks while the slot lives; logName tags its load lines.
    FullscreenAdSlot(MediationSimulator& mediation, FrameScheduler& scheduler, MainThreadDispatcher& dispatcher,
                     MediationFormat format, std::string logName, MediationFullscreenListener& controller);
    ~FullscreenAdSlot();
    FullscreenAdSlot(const FullscreenAdSlot&) = delete;
    FullscreenAdSlot& operator=(const FullscreenAdSlot&) = delete;

    // An unusable unit id leaves the slot uninitialised; a usable one starts loading at once.
    void Init(const std::string& unitId);
    bool IsReady() const;
    void Show();
    void Load();
    void OnLoaded();
    // Tries again after 2^min(6, failures in a row) seconds.
    void OnLoadFailed();

private:
    MediationSimulator& _mediation;
    FrameScheduler& _scheduler;
    MediationFormat _format;
    std::string _logName;
    MainThreadFullscreenListener _relay;
    bool _hasInit = false;
    std::string _unitId;
    int _retryAttempt = 0;
    TimerHandle _retry;
};

}  // namespace pm
