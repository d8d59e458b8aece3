/*
 * Gives game code the player's state without tying it to how that state is stored;
 * GlobalController implements it. Several calls belong together: a CanUse query comes before the
 * matching Use call, and AddNonePPStep, CheckNonePPStep and ClearPPStep share one counter. A Check
 * name does not promise a plain read, since some of these calls change the state they report on.
 */
#pragma once
// The player's global state: settings, first-time flags, prop stocks, step counters and the sign-in week.
#include "engine/core/Task.h"
#include "game/persist/GlobalData.h"
#include "game/persist/TimeHelper.h"

namespace pm {

class IGlobal {
public:
    virtual ~IGlobal() = default;
    virtual bool Mute() const = 0;
    virtual bool VibrateMute() const = 0;
    virtual int ThemeId() const = 0;
    virtual bool IsNeedNovice() const = 0;
    virtual bool PropDoubleNumCanUse() const = 0;
    virtual bool PropShuffleNumCanUse() const = 0;
    virtual bool PropFilterNumCanUse() const = 0;
    virtual bool PropMultipleNumCanUse() const = 0;
    virtual bool PropCrashNumCanUse() const = 0;
    // Uses in stock, as the tool bar shows them.
    virtual int PropDoubleNum() const = 0;
    virtual int PropShuffleNum() const = 0;
    virtual int PropFilterNum() const = 0;
    virtual int PropMultipleNum() const = 0;
    virtual int64_t FristLoginTimeStamp() const = 0;
    virtual void SetMute(bool mute) = 0;
    virtual void SetVibrateMute(bool mute) = 0;
    // True on the first call for a player, and that call ends the first entry.
    virtual bool FirstEntryGame() = 0;
    virtual void UsePropShuffle() = 0;
    virtual void UsePropMultiple() = 0;
    virtual void UsePropFilter() = 0;
    virtual void UsePropDouble() = 0;
    // Provides the single use that PropCrashNumCanUse reports and UsePropCrash spends.
    virtual void OpenPropCrash() = 0;
    virtual void UsePropCrash() = 0;
    virtual void ChangeTheme() = 0;
    virtual bool CheckIsFristPP() = 0;
    virtual bool CheckIsFirstAM() = 0;
    virtual bool CheckNonePPStep() = 0;
    virtual bool AddNonePPStep() = 0;
    virtual void ClearPPStep() = 0;
    virtual bool CheckSignIsComplete() = 0;
    // dayNo counts from 1, and a failed server time yields ESignCannt.
    virtual ESignStaus GetSignStatus(ServerTimeData serverTime, int dayNo) = 0;
    virtual void SureSignIn(int dayNo) = 0;
    // Takes one free use when it returns true, so it must not serve as a mere query.
    virtual bool CheckFreeTimesAndUse() = 0;
    virtual void HasNovice() = 0;
    // Has to be awaited, as the answer depends on server time; false also covers a failed request.
    virtual Task<bool> CheckFocePopSign() = 0;
    virtual void SaveFristLoginTimeStamp(int64_t unixSecTimeStamp) = 0;
};

}  // namespace pm
