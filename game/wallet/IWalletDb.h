#pragma once
// The wallet store as the advert handler reaches it: count one granted rewarded video.
namespace pm {

class IWalletDb {
public:
    virtual ~IWalletDb() = default;
    virtual void IncAdNumber() = 0;
};

}  // namespace pm
