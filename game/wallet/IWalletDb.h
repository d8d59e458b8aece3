#pragma once
// The wallet store as the advert handler and the spin screen reach it: count one granted rewarded video; may the
// player cash anything out now.
namespace pm {

class IWalletDb {
public:
    virtual ~IWalletDb() = default;
    virtual void IncAdNumber() = 0;
    virtual bool IsCanCashout() = 0;
};

}  // namespace pm
