/*
 * Gathers compile-time numbers, grid steps and string keys that other code refers to by name, plus
 * two small helpers. Nothing here has state and the class cannot be instantiated, so everything is
 * reached through the class name. One helper turns a panel type into its asset key, checked at
 * compile time by the concept; the other shuffles a copy of a list with a caller-supplied random
 * source, so the caller decides the sequence.
 */
#pragma once
// The game's constants: board and layout numbers, directions, currencies, reward events, advert places.
#include <concepts>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "game/shell/Crood.h"

namespace pm {

// A panel type names its template through `static constexpr const char* kUIName = "UIGame";`, its short
// class name, as C++ has no portable way to spell a type's name.
template <class T>
concept UIPanelType = requires {
    { T::kUIName } -> std::convertible_to<std::string_view>;
};

class GameConst final {
public:
    GameConst() = delete;

    static constexpr int Row = 7;
    // The 5s in GameManager::LoadAsync are literals and do not follow this value, so a change here
    // needs a look there too.
    static constexpr int Column = 5;
    static constexpr int LevelPassCount = 39;
    static constexpr int MergePPValue = 7;
    static constexpr int NonePPStep = 3;
    static constexpr int NodePPMaxCount = 2;
    static constexpr int ThemeMaxId = 2;
    static constexpr float MaxValue = 2048.f;
    static constexpr int ErrorValue = 0;
    static constexpr float FlyGiftInterval = 45.f;
    static constexpr int MaxSignDays = 7;
    // Taken as seconds, 259200 is three days (3 * 86400).
    static constexpr int Wallet_CountDownSec = 259200;
    // Equal to Wallet_CountDownSec but independent of it: changing one leaves the other as it was.
    static constexpr int64_t RedeeCondiDuration = 259200;
    static constexpr int64_t RedeemDesDuration = 1296000;
    static constexpr int SPIN_SPEND = 10;
    static constexpr int Spin_CouponTimes = 4;
    static constexpr float RefrenceScreenWidth = 1080.f;
    static constexpr float RefrenceScreenHeight = 1920.f;
    static constexpr float NodeWidth = 1.8f;
    static constexpr float NodeHeight = 1.8f;
    // Half of NodeWidth, written out by hand (1.8 / 2 = 0.9); this and HalfNodeHeight must be
    // changed along with the full sizes.
    static constexpr float HalfNodeWidth = 0.9f;
    static constexpr float HalfNodeHeight = 0.9f;
    static constexpr float NodeDepth = 10.f;
    static constexpr float NodeR = 0.5f;
    static constexpr float OutSpace = 0.f;

    // A marker for "no cell", far outside any board. Compare against it before doing arithmetic:
    // adding LeftCrood or DownCrood to it would overflow int, which is undefined behaviour.
    static constexpr Crood ErrorCrood{std::numeric_limits<int>::min(), std::numeric_limits<int>::min()};
    // The value is -2^31, a power of two that float holds exactly, so an equality test against
    // this marker is not upset by rounding.
    static constexpr Vec2 ErrorPosition{-2147483648.f, -2147483648.f};
    // Steps to add to a cell. As y counts from the bottom, up is +1: {2, 3} + UpCrood gives {2,
    // 4}, and {2, 3} + RightDownCrood gives {3, 2}.
    static constexpr Crood UpCrood{0, 1};
    static constexpr Crood DownCrood{0, -1};
    static constexpr Crood RightCrood{1, 0};
    static constexpr Crood LeftCrood{-1, 0};
    static constexpr Crood RightDownCrood{1, -1};
    static constexpr Crood LeftDownCrood{-1, -1};
    static constexpr Crood RightUpCrood{1, 1};
    static constexpr Crood LeftUpCrood{-1, 1};

    // These and the keys below are plain C strings. Comparing two of them with == compares
    // addresses, so at least one side must be a std::string or std::string_view to compare the
    // text.
    static constexpr const char* Currency_PP = "PayPal";
    static constexpr const char* Currency_Amazon = "Amazon";
    static constexpr const char* Currency_iPhone12 = "iPhone12";

    static constexpr const char* FxEvent_FreePP = "FreePP";
    static constexpr const char* FxEvent_FreeAM = "FreeAM";
    static constexpr const char* FxEvent_MergePP = "MergePP";
    static constexpr const char* FxEvent_MergeAM = "MergeAM";
    static constexpr const char* FxEvent_LevelPP = "LevelPP";
    static constexpr const char* FxEvent_LevelAM = "LevelAM";
    static constexpr const char* FxEvent_PassLevel = "PassPP";
    static constexpr const char* FxEvent_BigNumber = "BigNumberPP";
    static constexpr const char* FxEvent_FlyPP1 = "FlyPP1";
    static constexpr const char* FxEvent_FlyPP2 = "FlyPP2";
    static constexpr const char* FxEvent_FlyAM1 = "FlyAM1";
    static constexpr const char* FxEvent_FlyAM2 = "FlyAM2";
    static constexpr const char* FxEvent_PPDay = "SignPP";
    static constexpr const char* FxEvent_IphoneSign = "iP";
    static constexpr const char* FxEvent_IphoneLuckFrag = "PuzzleiP";
    static constexpr const char* FxEvent_IphoneLuckPP = "Puzzle";
    static constexpr const char* FxEvent_IphoneTask = "TaskiP";

    static constexpr const char* Condi_Ad = "show_ad_number";
    static constexpr const char* Condi_Day = "active_day";
    static constexpr const char* Condi_Level = "level";

    static constexpr const char* AD_DAILY = "ad_daily";
    static constexpr const char* AD_CUTDOWN = "ad_cutdown";
    static constexpr const char* AD_MAGIC = "ad_magic";
    static constexpr const char* AD_DISCARD = "ad_discard";
    static constexpr const char* GAME_REVIVE = "game_revive";
    static constexpr const char* AdPlace_Inst = "AdPlace_Inst";
    static constexpr const char* GAME_OVER_INST = "gameover_inst";
    static constexpr const char* Ad_IphoneSignin = "ad_iphone_signin";
    static constexpr const char* Ad_IphoneLuck = "ad_iphone_luck";
    static constexpr const char* Ad_IphoneTask = "ad_iphone_task";
    static constexpr const char* Ad_Spin = "Ad_Spin";

    static constexpr const char* Spin_Event_PP20 = "PP20";
    static constexpr const char* Spin_Event_PP5 = "PP5";
    static constexpr const char* Spin_Event_Amz20 = "AM20";
    static constexpr const char* Spin_Event_AM5 = "AM5";
    static constexpr const char* Spin_Event_PPFrag = "PuzzlePP";
    static constexpr const char* Spin_Event_AmzFrag = "PuzzleAM";
    // Has the same text as FxEvent_IphoneLuckFrag, so code that receives only the string cannot
    // tell which of the two was meant.
    static constexpr const char* Spin_Event_IPhoneFrag = "PuzzleiP";
    static constexpr const char* Spin_Event_PS5Frag = "PuzzlePS5";
    static constexpr const char* SPIN_Currency_PP = "PPBIG";
    static constexpr const char* SPIN_Currency_AMZ = "AMBIG";
    static constexpr const char* SPIN_Currency_IPHONE = "iPhone";
    static constexpr const char* SPIN_Currency_PS5 = "PS5";
    static constexpr const char* Spin_Currency_Coupon = "Custom_Coupon";

    // The asset key of T's panel template under the UI template folder ("UI/UIGame").
    template <UIPanelType T>
    static std::string GetUIPath() {
        // The concept accepts anything convertible to string_view, not just a char pointer, so the
        // name passes through that type before the string is built.
        return std::string("UI/") + std::string(std::string_view(T::kUIName));
    }

    // The same elements in random order; the source is left as it was.
    template <class T>
    static std::vector<T> UpsetList(const std::vector<T>& sourceList, Random& random) {
        std::vector<T> working(sourceList);
        std::vector<T> result;
        result.reserve(working.size());
        // Each pass moves one random element out and closes the gap. From A, B, C the picks 1, 1,
        // 0 give B, then C (A, C were left), then A. The upper bound passed to Range has to be
        // exclusive: with one element left the call is Range(0, 1) and only index 0 exists. An
        // empty source skips the loop and gives an empty result.
        while (!working.empty()) {
            auto index = random.Range(0, static_cast<int>(working.size()));
            result.push_back(std::move(working[index]));
            working.erase(working.begin() + index);
        }
        return result;
    }
};

}  // namespace pm
