#pragma once
// What the phone-prize event remembers across restarts: the claim, the sign-in days, the day's lucky draws and
// the rewarded level tasks. Times are server times in Unix seconds.
#include <cstdint>
#include <string>
#include <vector>

namespace pm {

class IphoneDb {
public:
    virtual ~IphoneDb() = default;
    virtual bool IsGetIphone() const = 0;
    // The shipping form was sent: the event ends for good.
    virtual void GetIphoneSuc() = 0;
    virtual int HasSignDays() const = 0;
    // Today's place in the sign-in list; `needSign` when today is not signed and fewer than seven days are.
    virtual int GetTodayIndex(int64_t curTimeStamp, bool& needSign) const = 0;
    virtual void SignIn(int64_t curTimeStamp) = 0;
    // One free lucky draw per calendar day.
    virtual bool LuckIsFree(int64_t curTimeStamp) const = 0;
    virtual void LuckSuc(int64_t curTimeStamp) = 0;
    virtual void GetTaskReward(const std::string& taskName) = 0;
    virtual std::vector<std::string> HasGetTaskNames() const = 0;
};

}  // namespace pm
