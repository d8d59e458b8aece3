#pragma once
// The lucky wheel's twelve slots: what lies on each, how a spin picks one, and the switch to coupon prizes.
#include "engine/core/Random.h"
#include "game/spin/ISpinDb.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace pm {

class SpinConfigEx {
public:
    struct SpinItemConfig {
        std::string Currency;
        // The reward event whose amount the reward client decides; empty for fixed slots.
        std::string EventName;
        float Amount = 0;
        int32_t Weight = 0;
        int32_t InitWeight = 0;
        // When present, recomputes Weight before every weighted draw.
        std::function<int32_t(const SpinItemConfig&)> _weightCac;

        bool IsNullCurrency() const { return Currency.empty(); }
        bool IsNullEvent() const { return EventName.empty(); }
        void ResetAmount(float amount) { Amount = amount; }
        // "Currency :{0} EventName={1} Amount={2}", as the logs show a slot.
        std::string ToString() const;
    };

    // Builds the slots and asks the reward client for the amount of every slot that names an event.
    SpinConfigEx(ISpinDb& spinDb, Random& random);

    // The 2 % rule, else the weighted draw.
    int Spin();
    // Fires for two draws in a hundred: a coupon slot in coupon mode, else the "AM20" or "PP20" slot.
    bool TryFixRan(int& index);
    int WeightRan();

    bool TryGetConfigIndexByCurrency(const std::string& currency, std::vector<int>& indexes) const;
    // The first slot with that event name, or -1.
    bool TryGetConfigIndex(const std::string& eventName, int& index) const;
    // Null at or past the slot count.
    const SpinItemConfig* GetSpinConfigByIndex(int index) const;
    // Coupon mode: one coupon slot, weighing what "AM20" weighs now, at the places of "AM20" and "PP20".
    void UpdateSpinConfigsToCoupleConfigs();
    int GetCouponItemIndex() const;
    float AngleClockwishByIndex(int index) const;
    int32_t ReCacWeight(const SpinItemConfig& slot);
    float GetFragMax(const std::string& currency);
    // Fragment currency -> maximum, in the order "PPBIG", "AMBIG", "PS5", "iPhone"; built on the first request.
    const std::vector<std::pair<std::string, float>>& LoadFragConfig();
    float GetFragConfig(const std::string& key);

    int Count() const { return static_cast<int>(_configs.size()); }

private:
    void CacWeight(SpinItemConfig& slot);

    ISpinDb& _spinDb;
    Random& _random;
    std::vector<SpinItemConfig> _configs;
    std::vector<std::pair<std::string, float>> _dic;
    bool _fragLoaded = false;
};

}  // namespace pm
