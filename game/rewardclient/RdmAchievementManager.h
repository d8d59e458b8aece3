#pragma once
// The balance keeper: cash balances, random-amount totals and the counters the cash-out conditions read.
#include "engine/core/Clock.h"
#include "engine/core/Task.h"
#include "game/rewardclient/RdmCallbackManager.h"
#include "game/rewardclient/RdmRecords.h"
#include "game/rewardclient/RdmStore.h"

#include <cstdint>
#include <string>

namespace pm::RdmNS {

class RdmAchievementManager {
public:
    RdmAchievementManager(RdmStore& store, RdmCallbackManager& callbacks, IClock& clock, std::string timeUrl);
    RdmAchievementManager(const RdmAchievementManager&) = delete;
    RdmAchievementManager& operator=(const RdmAchievementManager&) = delete;

    // Counts this start-up and asks the time endpoint, which counts the active day when it answers.
    void Start();
    // Counts the date ("yyyy-MM-dd") as an active day unless it is the last one counted, then saves.
    void CountActiveDay(const std::string& date);

    float GetCash(const std::string& currency) const;
    float GetRandCash(const std::string& currency) const;
    // Adds the amount (which may be negative) to the balance, and to the random-amount total for
    // random rewards; saves.
    void CollectCash(const CanShowResult& result);
    // Takes an accepted cash-out off the balance and the random-amount total (never below 0) and keeps
    // the review id; saves.
    void DebitReview(const RdmItem& item, const std::string& reviewId);

    int GetDayActive() const;
    int GetLevel() const;
    void SetLevel(int level);
    int GetShowAdNumber() const;
    void IncShowAdNumber();
    int GetOpenTimes() const;

    RdmStore& Store() { return _store; }

private:
    RdmStore& _store;
    RdmCallbackManager& _callbacks;
    IClock& _clock;
    std::string _timeUrl;
    Lifetime _lifetime;
};

}  // namespace pm::RdmNS
