#pragma once
// The wallet panel's common part: body, close and rule buttons, the row list, the balance and the winners line.
#include "engine/core/EventBus.h"
#include "game/ui/BaseUI.h"
#include "game/ui/SimpleButton.h"
#include "game/wallet/IWalletDb.h"
#include "game/wallet/ItemWallet.h"
#include "game/wallet/Marquee.h"

#include <memory>
#include <string>
#include <vector>

namespace pm {

class AWalletBase : public BaseUI {
public:
    AWalletBase(Node& root, ServiceRegistry& registry);
    ~AWalletBase() override;

    virtual const std::string& WalletCurrency() const = 0;
    virtual void WalletCurrency(const std::string& currency) = 0;
    virtual void OnBtnClose();

    const std::vector<std::unique_ptr<ItemWallet>>& Rows() const { return _rows; }
    Text& TxtCurAmount() const { return *_txtCurAmount; }
    Marquee& Line() const { return *_Marquee; }

protected:
    void InternalInit() override;
    // Fills one row per item of the currency at the server time; the rows stay as they were without it.
    Task<void> FillRows(std::string currency);

    EventBus& _bus;
    IWalletDb* _db = nullptr;
    Node* Container = nullptr;
    Node* _list = nullptr;
    std::unique_ptr<SimpleButton> BtnClose;
    std::unique_ptr<SimpleButton> BtnRule;
    Text* _txtCurAmount = nullptr;
    std::unique_ptr<Marquee> _Marquee;
    std::vector<std::unique_ptr<ItemWallet>> _rows;
    Lifetime _lifetime;
};

}  // namespace pm
