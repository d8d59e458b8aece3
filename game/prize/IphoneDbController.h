#pragma once
// Owner of the phone-prize event's four records; every change is written at once.
#include "game/persist/IWriteable.h"
#include "game/prize/IphoneData.h"
#include "game/prize/IphoneDb.h"

#include <tuple>

namespace pm {

class IphoneDbController final : public IphoneDb {
public:
    using Dependencies = std::tuple<IWriteable>;

    // Opens or creates the collections in the order main, sign-in, luck, tasks.
    explicit IphoneDbController(IWriteable& writeable);

    bool IsGetIphone() const override { return _main.IsGetIphone; }
    void GetIphoneSuc() override;
    int HasSignDays() const override { return static_cast<int>(_signin.SignRecords.size()); }
    int GetTodayIndex(int64_t curTimeStamp, bool& needSign) const override;
    void SignIn(int64_t curTimeStamp) override;
    bool LuckIsFree(int64_t curTimeStamp) const override;
    void LuckSuc(int64_t curTimeStamp) override;
    void GetTaskReward(const std::string& taskName) override;
    std::vector<std::string> HasGetTaskNames() const override { return _task.GetTaskNames; }

    const IphoneSigninData& Signin() const { return _signin; }
    const IphoneLuckData& Luck() const { return _luck; }

private:
    Collection<IphoneMainData> _mainCollection;
    IphoneMainData _main;
    Collection<IphoneSigninData> _signinCollection;
    IphoneSigninData _signin;
    Collection<IphoneLuckData> _luckCollection;
    IphoneLuckData _luck;
    Collection<IphoneTaskData> _taskCollection;
    IphoneTaskData _task;
};

}  // namespace pm
