/*
 * Answers queries from two records held in memory and writes a whole record back through
 * SaveGlobal or SaveSign. Changes to prop stocks go through PropChanged, which saves and then
 * publishes a refresh. Sign-in works in whole day numbers: CheckFocePopSign fixes the first day,
 * GetSignStatus rates a day against today, and SureSignIn records it. The two coroutines that wait
 * for server time are bound to _lifetime.
 */
#include "game/persist/GlobalController.h"

#include "engine/core/Log.h"
#include "game/persist/OpenOrCreate.h"
#include "game/shell/EventTip.h"
#include "game/shell/Events.h"
#include "game/shell/GameConst.h"

#include <algorithm>

namespace pm {

GlobalController::GlobalController(IWriteable& writeable, EventBus& bus) : _bus(bus) {
    _globalData = OpenOrCreate(writeable, "GlobalData", _globalCollection, GlobalData{});
    _signData = OpenOrCreate(writeable, "SignData", _signCollection, SignData{});
    // Detached, so construction does not wait for the server and the time may still be 0
    // afterwards.
    FirstLogin().Detach();
}

Task<void> GlobalController::FirstLogin() {
    co_await BindLifetime(_lifetime);
    ServerTimeData time = co_await TimeHelper::AskServerTime();
    // Zero means not yet recorded, so later launches keep the first time. A failed reply leaves
    // the zero in place and the next launch tries again.
    if (time.IsLoadSuc && _globalData.FristLoginTimeStamp == 0) SaveFristLoginTimeStamp(time.UnixSecTimeStamp);
}

void GlobalController::SaveGlobal() { _globalCollection.Update(_globalData); }

void GlobalController::SaveSign() { _signCollection.Update(_signData); }

void GlobalController::PropChanged() {
    SaveGlobal();
    _bus.Publish(EventNames::EPropNumRefresh);
}

void GlobalController::SetMute(bool mute) {
    _globalData.Mute = mute;
    SaveGlobal();
}

void GlobalController::SetVibrateMute(bool mute) {
    _globalData.VibrateMute = mute;
    SaveGlobal();
}

// Answers true once and saves the cleared flag, so later launches get false.
bool GlobalController::FirstEntryGame() {
    if (!_globalData.FirstEntry) return false;
    _globalData.FirstEntry = false;
    SaveGlobal();
    return true;
}

void GlobalController::UsePropShuffle() {
    // Precondition: PropShuffleNumCanUse() is true. The count is not clamped here, and the same
    // holds for the other Use methods.
    --_globalData.PropShuffleNum;
    PropChanged();
}

void GlobalController::UsePropMultiple() {
    --_globalData.PropMultipleNum;
    PropChanged();
}

void GlobalController::UsePropFilter() {
    --_globalData.PropFilterNum;
    PropChanged();
}

void GlobalController::UsePropDouble() {
    --_globalData.PropDoubleNum;
    PropChanged();
}

void GlobalController::OpenPropCrash() {
    // Sets the stock instead of adding to it, so opening twice still leaves one use.
    _globalData.PropCrashNum = 1;
    PropChanged();
}

void GlobalController::UsePropCrash() {
    --_globalData.PropCrashNum;
    PropChanged();
}

void GlobalController::ChangeTheme() {
    int next = _globalData.ThemeId + 1;
    // Theme ids run from 1 to ThemeMaxId; the step after the last goes back to 1.
    _globalData.ThemeId = next > GameConst::ThemeMaxId ? 1 : next;
    SaveGlobal();
}

// Asking uses the flag up: a second call gets false, so call it only where the answer is acted on.
bool GlobalController::CheckIsFristPP() {
    if (!_globalData.IsFristPP) return false;
    _globalData.IsFristPP = false;
    return true;
}

bool GlobalController::CheckIsFirstAM() {
    if (!_globalData.IsFirstAM) return false;
    _globalData.IsFirstAM = false;
    return true;
}

// For whole numbers this is the same as NonePPStep having reached the constant.
bool GlobalController::CheckNonePPStep() { return _globalData.NonePPStep > GameConst::NonePPStep - 1; }

// Returns true on the call that reaches the threshold and on later ones too, until ClearPPStep
// resets the count.
bool GlobalController::AddNonePPStep() {
    ++_globalData.NonePPStep;
    SaveGlobal();
    Log::Info(" _globalData.NonePPStep:{0}", _globalData.NonePPStep);
    return CheckNonePPStep();
}

void GlobalController::ClearPPStep() {
    _globalData.NonePPStep = 0;
    SaveGlobal();
}

bool GlobalController::CheckSignIsComplete() {
    // Counts signed days only, which works because SureSignIn refuses duplicates.
    return static_cast<int>(_signData.SignRecords.size()) > GameConst::MaxSignDays - 1;
}

ESignStaus GlobalController::GetSignStatus(ServerTimeData serverTime, int dayNo) {
    if (!serverTime.IsLoadSuc) {
        _bus.Publish(EventTip().SetFailLoadTime());
        return ESignStaus::ESignCannt;
    }
    int32_t today = TimeHelper::TimeStampToDays(serverTime.UnixSecTimeStamp);
    // Day 1 is the start day itself. With a start of 100, dayNo 3 is day 102: on day 101 it is
    // ESignCannt, on 102 ESignToday, and on 103 ESignFail, unless it was signed.
    int32_t signDay = _signData.StartSignTimeStampDays + dayNo - 1;
    if (signDay > today) return ESignStaus::ESignCannt;
    const auto& records = _signData.SignRecords;
    // Tested before the comparison with today, so a day signed today reports ESignSuc and not
    // ESignToday.
    if (std::find(records.begin(), records.end(), signDay) != records.end()) return ESignStaus::ESignSuc;
    if (signDay == today) return ESignStaus::ESignToday;
    return ESignStaus::ESignFail;
}

void GlobalController::SureSignIn(int dayNo) {
    int32_t signDay = _signData.StartSignTimeStampDays + dayNo - 1;
    auto& records = _signData.SignRecords;
    if (std::find(records.begin(), records.end(), signDay) != records.end()) return;
    records.push_back(signDay);
    SaveSign();
}

bool GlobalController::CheckFreeTimesAndUse() {
    // Counts 0 and 1 pass, which allows two free uses in total.
    if (_globalData.UseFreePPTimes > 1) return false;
    ++_globalData.UseFreePPTimes;
    SaveGlobal();
    return true;
}

void GlobalController::HasNovice() {
    _globalData.IsNeedNovice = false;
    SaveGlobal();
}

Task<bool> GlobalController::CheckFocePopSign() {
    co_await BindLifetime(_lifetime);
    ServerTimeData time = co_await TimeHelper::AskServerTime();
    if (!time.IsLoadSuc) {
        _bus.Publish(EventTip().SetFailLoadTime());
        co_return false;
    }
    int32_t today = TimeHelper::TimeStampToDays(time.UnixSecTimeStamp);
    // The first successful call starts the week today and asks for the pop-up without comparing
    // records.
    if (_signData.StartSignTimeStampDays == 0) {
        _signData.StartSignTimeStampDays = today;
        SaveSign();
        co_return true;
    }
    // Compares the days so far, today included, with the days signed. With a start of 100 and
    // today 102 that is 3, so two records give true and three give false.
    co_return today - _signData.StartSignTimeStampDays + 1 != static_cast<int32_t>(_signData.SignRecords.size());
}

// Overwrites whatever is stored; the test for an unset time is in FirstLogin.
void GlobalController::SaveFristLoginTimeStamp(int64_t unixSecTimeStamp) {
    _globalData.FristLoginTimeStamp = unixSecTimeStamp;
    SaveGlobal();
}

}  // namespace pm
