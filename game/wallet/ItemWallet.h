#pragma once
// One wallet row: a cash-out item with its order's state (cash-out button, advert progress with a countdown,
// or the processing text).
#include "engine/core/EventBus.h"
#include "engine/core/Task.h"
#include "game/rewardclient/RdmRecords.h"
#include "game/ui/SimpleButton.h"
#include "game/wallet/IWalletDb.h"

#include <memory>

namespace pm {

enum class EWalletRowState { Normal, Condition, Processing, Hidden };

class ItemWallet {
public:
    static constexpr const char* kTemplate = "UI/ItemWallet";
    static constexpr const char* _condiTip = "You must watch <color=#8FE476> {0}</color> videos to activate order";
    static constexpr const char* _cashSucTip = "The {0} Gift Card are processing.\n Please wait in patient.";

    ItemWallet(Node& row, IWalletDb& walletDb, EventBus& bus);
    ~ItemWallet() = default;
    ItemWallet(const ItemWallet&) = delete;
    ItemWallet& operator=(const ItemWallet&) = delete;

    void SetData(int index, const RdmItem& item, float curcash, int64_t curTimeStamp);
    EWalletRowState State() const { return _state; }
    Node& Root() const { return _row; }
    const RdmItem& Data() const { return _item; }
    SimpleButton& BtnRedeem() const { return *_btnRedeem; }
    // The countdown's text, as shown.
    const std::string& TimeText() const { return _txtTime->String(); }

    // The advert count an order of the item needs: its "show_ad_number" condition, or never reachable.
    static int32_t RequiredAds(const RdmItem& item);

private:
    void EnterNormal();
    void EnterCondition(const RedeemAfterInfo& info);
    void EnterProcessing(const RedeemAfterInfo& info);
    Task<void> CountDown(int64_t remaining);
    void OnRedeem();

    Node& _row;
    IWalletDb& _walletDb;
    EventBus& _bus;
    int _index = 0;
    RdmItem _item;
    float _curCash = 0;
    int64_t _curTimeStamp = 0;
    Node& _normal;
    Node& _containerCondi;
    Node& _txtCondiSuc;
    std::unique_ptr<SimpleButton> _btnRedeem;
    Text* _txtCurrency;
    FilledImage* _condiProg;
    Text* _txtProg;
    Text* _txtCondiTip;
    Text* _txtTime;
    Node& _imgPP;
    Node& _imgAmz;
    EWalletRowState _state = EWalletRowState::Normal;
    // Ends the running countdown: a new fill, or the row going away.
    std::unique_ptr<Lifetime> _countdown = std::make_unique<Lifetime>();
};

}  // namespace pm
