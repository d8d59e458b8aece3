/*
 * Keeps balances and counters in the key-value store and reads them from there on each call, with
 * no copy held in the object. Each change is followed by a save, and related values are set before
 * one shared save. Balances change through CollectCash and DebitReview, which also maintain the
 * separate total of random amounts.
 */
#include "game/rewardclient/RdmAchievementManager.h"

#include "engine/core/Log.h"
#include "game/rewardclient/RdmBase.h"

#include <algorithm>

namespace pm::RdmNS {
namespace {

// The two cash keys get the currency name appended, giving each currency its own entries; the
// other keys are shared by all currencies.
constexpr const char* kCashAmount = "cash_amount_";
constexpr const char* kRandCashAmount = "rand_cash_amount_";
constexpr const char* kActiveDay = "active_day";
constexpr const char* kLastDate = "last_date";
constexpr const char* kShowAdNumber = "show_ad_number";
constexpr const char* kCpLevel = "cp_level";
constexpr const char* kOpenTimes = "open_times";
constexpr const char* kReviewIds = "review_ids";

}  // namespace

RdmAchievementManager::RdmAchievementManager(RdmStore& store, RdmCallbackManager& callbacks, IClock& clock,
                                             std::string timeUrl)
    : _store(store), _callbacks(callbacks), _clock(clock), _timeUrl(std::move(timeUrl)) {}

void RdmAchievementManager::Start() {
    // Counted and saved before the network call, so the start-up counts even if the time endpoint
    // fails.
    _store.SetInt(kOpenTimes, _store.GetInt(kOpenTimes) + 1);
    _store.Save();
    _callbacks.GetTimestamp(
        _timeUrl, _lifetime.Token(),
        [this](int64_t seconds) {
            // The clock takes milliseconds while the endpoint answers in seconds, hence the factor
            // of 1000.
            std::string date = RdmBase::LocalDate(seconds, _clock.LocalOffsetSeconds(seconds * 1000));
            Log::Info("call timestamp succes and get {}", date);
            CountActiveDay(date);
        },
        [](int64_t code, const std::string& message) { Log::Error("cal timestamp error {} {}", code, message); });
}

void RdmAchievementManager::CountActiveDay(const std::string& date) {
    // Zero means no day was counted yet, so the first date starts the count at 1 instead of being
    // compared.
    if (_store.GetInt(kActiveDay) == 0) {
        _store.SetInt(kActiveDay, 1);
        _store.SetString(kLastDate, date);
    } else if (date != _store.GetString(kLastDate, "0000-00-00")) {
        Log::Info("date has updated and reset some achieve");
        _store.SetInt(kActiveDay, _store.GetInt(kActiveDay) + 1);
        _store.SetString(kLastDate, date);
    }
    _store.Save();
}

float RdmAchievementManager::GetCash(const std::string& currency) const {
    return _store.GetFloat(kCashAmount + currency);
}

float RdmAchievementManager::GetRandCash(const std::string& currency) const {
    return _store.GetFloat(kRandCashAmount + currency);
}

void RdmAchievementManager::CollectCash(const CanShowResult& result) {
    _store.SetFloat(kCashAmount + result.currency, GetCash(result.currency) + result.value);
    // A fixed reward raises only the balance, so it does not move the total that the
    // "rand_cost_total" rule watches.
    if (result.coinRuleType == CoinRuleType::Rand) {
        _store.SetFloat(kRandCashAmount + result.currency, GetRandCash(result.currency) + result.value);
    }
    _store.Save();
}

void RdmAchievementManager::DebitReview(const RdmItem& item, const std::string& reviewId) {
    _store.SetFloat(kCashAmount + item.currency, GetCash(item.currency) - item.value);
    // The item may be paid partly from fixed rewards: with a balance of 10, of which 4 are random,
    // a debit of 10 leaves 0 and 0, not -6. The balance itself has no such floor.
    _store.SetFloat(kRandCashAmount + item.currency, std::max(0.f, GetRandCash(item.currency) - item.value));
    _store.SetString(kReviewIds, _store.GetString(kReviewIds, "") + "," + reviewId);
    _store.Save();
}

int RdmAchievementManager::GetDayActive() const { return _store.GetInt(kActiveDay); }

int RdmAchievementManager::GetLevel() const { return _store.GetInt(kCpLevel); }

void RdmAchievementManager::SetLevel(int level) {
    _store.SetInt(kCpLevel, level);
    _store.Save();
}

int RdmAchievementManager::GetShowAdNumber() const { return _store.GetInt(kShowAdNumber); }

void RdmAchievementManager::IncShowAdNumber() {
    _store.SetInt(kShowAdNumber, _store.GetInt(kShowAdNumber) + 1);
    _store.Save();
}

int RdmAchievementManager::GetOpenTimes() const { return _store.GetInt(kOpenTimes); }

}  // namespace pm::RdmNS
