#pragma once
// The catalogue of game events: payload records, their enumerations and the names of payload-less events.
//
// A record's event name is its short class name (`kEventName`); every event uses the group "default".
// Events listed in EventNames carry no payload and have no record, so nobody can publish one with a payload.
#include <any>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/EventBus.h"
#include "game/shell/Crood.h"
#include "game/shell/EventTip.h"
#include "game/rewardclient/RdmRecords.h"
#include "game/shell/UIRdmCollectData.h"

namespace pm {

// Advert state reported to the game.
enum class ADStatus : int { READY = 0, SHOW = 1, OPEN = 2, CLOSE = 3, CLICK = 4, ABANDON = 5, GIVEN = 6, REMOVE = 7 };

enum class EFlyGiftState : int { EStartFly = 1, EGiftClick = 2, ETimeUp = 3, EEnterNextCycle = 4 };

// Marks the records that belong to the reward layer's own flow.
struct IRdmEvent {};

// An event record kept with its name, so that it can be published later under its own class name.
struct AnyEvent {
    std::string Name;
    std::any Payload;

    template <EventRecord T>
    static AnyEvent Of(T record) {
        return {T::kEventName, std::any(std::move(record))};
    }
};

namespace EventNames {
inline constexpr const char* GameStart = "GameStart";
inline constexpr const char* GameEnd = "GameEnd";
inline constexpr const char* GameMultiple = "GameMultiple";
inline constexpr const char* EPropNumRefresh = "EPropNumRefresh";
inline constexpr const char* EventIphoneGetSuc = "EventIphoneGetSuc";
inline constexpr const char* U2GCrashProp = "U2GCrashProp";
inline constexpr const char* U2GDoubleProp = "U2GDoubleProp";
inline constexpr const char* U2GFilterProp = "U2GFilterProp";
inline constexpr const char* U2GMultipleProp = "U2GMultipleProp";
inline constexpr const char* U2GShuffleProp = "U2GShuffleProp";
inline constexpr const char* U2GReset = "U2GReset";
inline constexpr const char* U2GSound = "U2GSound";
inline constexpr const char* U2GTheme = "U2GTheme";
inline constexpr const char* U2GVibrate = "U2GVibrate";
}  // namespace EventNames

struct EADEvent {
    static constexpr const char* kEventName = "EADEvent";
    // The game's place name, not the SDK's unit id.
    std::string ADUnitID;
    ADStatus Status = ADStatus::READY;
};

struct EFXOpen {
    static constexpr const char* kEventName = "EFXOpen";
    bool Open = false;
};

struct EFxPPMoneyChange {
    static constexpr const char* kEventName = "EFxPPMoneyChange";
    float Money = 0;
    std::string Currency;
    // Anything the publisher passes; a Vec3 is the world position the coin fly starts from.
    std::any OtherInfo;
};

struct EventFlyGift {
    static constexpr const char* kEventName = "EventFlyGift";
    EFlyGiftState State = EFlyGiftState::EStartFly;
};

struct EventMagicPP {
    static constexpr const char* kEventName = "EventMagicPP";
    int PPCount = 0;
    // The ball comes with the refill of the move in play: counted, not placed on a tile.
    bool InRefill = false;
};

struct EventGamePause {
    static constexpr const char* kEventName = "EventGamePause";
    bool IsPause = false;
};

struct EventStopFlyRewardAnim : IRdmEvent {
    static constexpr const char* kEventName = "EventStopFlyRewardAnim";
    bool Stop = false;
};

struct EventUICouponTip {
    static constexpr const char* kEventName = "EventUICouponTip";
    bool Open = false;
};

struct EventRdmCashOut {
    static constexpr const char* kEventName = "EventRdmCashOut";
    bool Open = false;
    std::optional<RdmItem> Item;
};

struct EventRdmCollect {
    static constexpr const char* kEventName = "EventRdmCollect";
    bool Open = false;
    std::optional<UIRdmCollectData> CollectPanel;
};

struct EventIphoneUseInfo {
    static constexpr const char* kEventName = "EventIphoneUseInfo";
    bool Open = false;
};

struct EventIphoneMain {
    static constexpr const char* kEventName = "EventIphoneMain";
    bool Open = false;
};

struct EventRdmDaily {
    static constexpr const char* kEventName = "EventRdmDaily";
    bool Open = false;
};

struct EventRdmRule {
    static constexpr const char* kEventName = "EventRdmRule";
    bool Open = false;
};

struct EventRdmLottery {
    static constexpr const char* kEventName = "EventRdmLottery";
    bool OpenUI = false;
};

struct EventRdmWallet {
    static constexpr const char* kEventName = "EventRdmWallet";
    bool Open = false;
    std::string Currency;
};

struct EventSpin {
    static constexpr const char* kEventName = "EventSpin";
    bool Open = false;
    // Published by the spin screen under its own name when the screen returns.
    std::optional<AnyEvent> ReturnInfo;
};

struct EventItemRedeem {
    static constexpr const char* kEventName = "EventItemRedeem";
    std::string Currency;
    std::string FxName;
};

struct GameLevelUp {
    static constexpr const char* kEventName = "GameLevelUp";
    explicit GameLevelUp(bool levelUp) : LevelUp(levelUp) {}
    const bool LevelUp;
};

struct U2GGainProgress {
    static constexpr const char* kEventName = "U2GGainProgress";
    int Idx = 0;
};

struct U2GNodePPCorner {
    static constexpr const char* kEventName = "U2GNodePPCorner";
    Crood LastNodeCoord;
};

struct U2UChangeUI {
    static constexpr const char* kEventName = "U2UChangeUI";
    bool Open = false;
    // The panel's name: "UIGuide", "UIReset", "UIPause".
    std::string Name;
};

}  // namespace pm
