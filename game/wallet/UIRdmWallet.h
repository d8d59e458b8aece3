#pragma once
// The wallet screen with its PayPal and Amazon tabs.
#include "game/wallet/AWalletBase.h"

namespace pm {

class IAudio;

class UIRdmWallet final : public AWalletBase {
public:
    static constexpr const char* kUIName = "UIRdmWallet";

    using AWalletBase::AWalletBase;

    const std::string& WalletCurrency() const override { return _walletCurrency; }
    void WalletCurrency(const std::string& currency) override { _walletCurrency = currency; }
    // Runs the whole show sequence for a currency, as a tab does.
    void Select(const std::string& currency);

protected:
    void InternalInit() override;
    void InternalAnimShow(const std::any& obj) override;
    void InternalAnimHide() override;

private:
    std::string _walletCurrency;
    std::unique_ptr<SimpleButton> BtnAma;
    std::unique_ptr<SimpleButton> BtnPaypal;
    Node* _imgPP = nullptr;
    Node* _imgAmz = nullptr;
    IAudio* _audio = nullptr;
};

}  // namespace pm
