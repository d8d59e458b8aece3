#pragma once
// The wallet store: the account last entered per cash-out currency and the state of every cash-out order.
#include "game/wallet/PPRedeemData.h"

#include <cstdint>
#include <optional>
#include <string>

namespace pm {

class IWalletDb {
public:
    virtual ~IWalletDb() = default;
    // Null until an account was confirmed for the currency.
    virtual const std::optional<std::string>& PPEmail() const = 0;
    virtual const std::optional<std::string>& AmaEmail() const = 0;
    // Some item of either currency is covered by the balance and has no order yet.
    virtual bool IsCanCashout() = 0;
    virtual void UpdateEmail(const std::string& currency, const std::string& email) = 0;
    // Places the order, or for an existing one restarts only its condition deadline.
    virtual void Redeem(const std::string& currency, const std::string& redeemName, int64_t unixSecTimeStamp) = 0;
    virtual void RedeemCondiSuc(const std::string& currency, const std::string& redeemName,
                                int64_t unixSecTimeStamp) = 0;
    virtual void RedeemCondiFail(const std::string& currency, const std::string& redeemName) = 0;
    // One rewarded video granted: counts for every order still waiting for its condition.
    virtual void IncAdNumber() = 0;
    virtual bool TryGetRedeemInfo(const std::string& currency, const std::string& redeemName,
                                  RedeemAfterInfo& info) const = 0;
};

}  // namespace pm
