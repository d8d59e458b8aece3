#pragma once
// The wallet store over the "PPRedeemData" collection: one document per cash-out currency, written whole after
// every change.
#include "game/persist/IWriteable.h"
#include "game/wallet/IWalletDb.h"

#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace pm {

class WalletDbController final : public IWalletDb {
public:
    using Dependencies = std::tuple<IWriteable>;

    explicit WalletDbController(IWriteable& writeable);

    const std::optional<std::string>& PPEmail() const override;
    const std::optional<std::string>& AmaEmail() const override;
    bool IsCanCashout() override { return UpdateCanCashout(); }
    void UpdateEmail(const std::string& currency, const std::string& email) override;
    void Redeem(const std::string& currency, const std::string& redeemName, int64_t unixSecTimeStamp) override;
    void RedeemCondiSuc(const std::string& currency, const std::string& redeemName, int64_t unixSecTimeStamp) override;
    void RedeemCondiFail(const std::string& currency, const std::string& redeemName) override;
    void IncAdNumber() override;
    bool TryGetRedeemInfo(const std::string& currency, const std::string& redeemName,
                          RedeemAfterInfo& info) const override;

    // An order of any state exists for the item.
    bool IsRedeem(const std::string& currency, const std::string& redeemName) const;

private:
    bool UpdateCanCashout() const;
    PPRedeemData& Record(const std::string& currency);
    const PPRedeemData& Record(const std::string& currency) const;
    RedeemAfterInfo* Find(PPRedeemData& data, const std::string& redeemName);
    void Save(const PPRedeemData& data) { _ppDataCollection.Update(data); }

    // "PayPal" then "Amazon": the order every walk over the currencies follows.
    std::vector<std::pair<std::string, PPRedeemData>> _redeemHistroys;
    Collection<PPRedeemData> _ppDataCollection;
};

}  // namespace pm
