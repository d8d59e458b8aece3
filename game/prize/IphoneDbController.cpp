/*
 * Keeps the four event records in memory and answers queries from there; a change goes into the
 * record first and then into its collection. Days are compared as TimeHelper's local day numbers,
 * so a clock must be bound there before the day-based methods are called.
 */
#include "game/prize/IphoneDbController.h"

#include "game/persist/OpenOrCreate.h"
#include "game/persist/TimeHelper.h"

#include <algorithm>

namespace pm {

namespace {
constexpr int kSignDays = 7;
}

// The header declares each collection before its record, because members are initialised in that
// order and OpenOrCreate fills the collection while it makes the record.
IphoneDbController::IphoneDbController(IWriteable& writeable)
    : _main(OpenOrCreate(writeable, "IphoneMainData", _mainCollection, IphoneMainData{})),
      _signin(OpenOrCreate(writeable, "IphoneSigninData", _signinCollection, IphoneSigninData{})),
      _luck(OpenOrCreate(writeable, "IphoneLuckData", _luckCollection, IphoneLuckData{})),
      _task(OpenOrCreate(writeable, "IphoneTaskData", _taskCollection, IphoneTaskData{})) {}

void IphoneDbController::GetIphoneSuc() {
    _main.IsGetIphone = true;
    _mainCollection.Update(_main);
}

// With records {100, 101}, day 101 gives index 1 and needSign false, day 102 gives index 2 and
// needSign true. After seven records a new day gives 7, one past the last, and needSign false.
int IphoneDbController::GetTodayIndex(int64_t curTimeStamp, bool& needSign) const {
    const int32_t today = TimeHelper::TimeStampToDays(curTimeStamp);
    const auto& records = _signin.SignRecords;
    if (auto it = std::find(records.begin(), records.end(), today); it != records.end()) {
        needSign = false;
        return static_cast<int>(it - records.begin());
    }
    needSign = static_cast<int>(records.size()) < kSignDays;
    return static_cast<int>(records.size());
}

// A second call on the same day adds no record. The seven-day limit is not checked here, so the
// caller must ask GetTodayIndex first.
void IphoneDbController::SignIn(int64_t curTimeStamp) {
    const int32_t today = TimeHelper::TimeStampToDays(curTimeStamp);
    auto& records = _signin.SignRecords;
    if (records.empty()) _signin.StartSignTimeStamp = curTimeStamp;
    if (std::find(records.begin(), records.end(), today) == records.end()) records.push_back(today);
    _signinCollection.Update(_signin);
}

bool IphoneDbController::LuckIsFree(int64_t curTimeStamp) const {
    const int32_t today = TimeHelper::TimeStampToDays(curTimeStamp);
    return _luck.StartSignTimeStamp != today || _luck.HasLuckTimes <= 0;
}

void IphoneDbController::LuckSuc(int64_t curTimeStamp) {
    const int32_t today = TimeHelper::TimeStampToDays(curTimeStamp);
    // The count belongs to the stored day, so the first draw on another day ends with a count of
    // 1.
    if (_luck.StartSignTimeStamp != today) _luck.HasLuckTimes = 0;
    ++_luck.HasLuckTimes;
    _luck.StartSignTimeStamp = today;
    _luckCollection.Update(_luck);
}

void IphoneDbController::GetTaskReward(const std::string& taskName) {
    auto& names = _task.GetTaskNames;
    if (std::find(names.begin(), names.end(), taskName) != names.end()) return;
    names.push_back(taskName);
    _taskCollection.Update(_task);
}

}  // namespace pm
