#pragma once
// Owner of the player's global record and sign-in week; every saved change is written at once.
#include "engine/core/EventBus.h"
#include "engine/core/Task.h"
#include "game/persist/IGlobal.h"
#include "game/persist/IWriteable.h"

#include <tuple>

namespace pm {

class GlobalController final : public IGlobal {
public:
    using Dependencies = std::tuple<IWriteable, EventBus>;

    // Loads or creates both records, then records the first-login time once server time arrives.
    GlobalController(IWriteable& writeable, EventBus& bus);

    bool Mute() const override { return _globalData.Mute; }
    bool VibrateMute() const override { return _globalData.VibrateMute; }
    int ThemeId() const override { return _globalData.ThemeId; }
    bool IsNeedNovice() const override { return _globalData.IsNeedNovice; }
    bool PropDoubleNumCanUse() const override { return _globalData.PropDoubleNum > 0; }
    bool PropShuffleNumCanUse() const override { return _globalData.PropShuffleNum > 0; }
    bool PropFilterNumCanUse() const override { return _globalData.PropFilterNum > 0; }
    bool PropMultipleNumCanUse() const override { return _globalData.PropMultipleNum > 0; }
    bool PropCrashNumCanUse() const override { return _globalData.PropCrashNum > 0; }
    int PropDoubleNum() const override { return _globalData.PropDoubleNum; }
    int PropShuffleNum() const override { return _globalData.PropShuffleNum; }
    int PropFilterNum() const override { return _globalData.PropFilterNum; }
    int PropMultipleNum() const override { return _globalData.PropMultipleNum; }
    int64_t FristLoginTimeStamp() const override { return _globalData.FristLoginTimeStamp; }
    void SetMute(bool mute) override;
    void SetVibrateMute(bool mute) override;
    bool FirstEntryGame() override;
    void UsePropShuffle() override;
    void UsePropMultiple() override;
    void UsePropFilter() override;
    void UsePropDouble() override;
    void OpenPropCrash() override;
    void UsePropCrash() override;
    void ChangeTheme() override;
    bool CheckIsFristPP() override;
    bool CheckIsFirstAM() override;
    bool CheckNonePPStep() override;
    bool AddNonePPStep() override;
    void ClearPPStep() override;
    bool CheckSignIsComplete() override;
    ESignStaus GetSignStatus(ServerTimeData serverTime, int dayNo) override;
    void SureSignIn(int dayNo) override;
    bool CheckFreeTimesAndUse() override;
    void HasNovice() override;
    Task<bool> CheckFocePopSign() override;
    void SaveFristLoginTimeStamp(int64_t unixSecTimeStamp) override;

    const GlobalData& Data() const { return _globalData; }
    const SignData& Sign() const { return _signData; }

private:
    Task<void> FirstLogin();
    void SaveGlobal();
    void SaveSign();
    // A prop stock changed: saved and announced to the HUD.
    void PropChanged();

    EventBus& _bus;
    Collection<GlobalData> _globalCollection;
    GlobalData _globalData;
    Collection<SignData> _signCollection;
    SignData _signData;
    // Server-time replies that arrive after this object is gone do not resume into it.
    Lifetime _lifetime;
};

}  // namespace pm
