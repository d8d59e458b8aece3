#pragma once
// The account form: the address typed twice turns the chosen cash-out item into a request to the reward
// server, and an accepted request into an order of the wallet store. One coupon is spent per submission.
#include "engine/core/EventBus.h"
#include "engine/tween/Tween.h"
#include "game/rewardclient/RdmRecords.h"
#include "game/ui/BaseUI.h"
#include "game/ui/SimpleButton.h"
#include "game/ui/TextField.h"

#include <memory>
#include <optional>
#include <string>

namespace pm {

class IAudio;
class IFxController;
class IWalletDb;

class UICashoutLogin final : public BaseUI {
public:
    static constexpr const char* kUIName = "UICashoutLogin";
    static constexpr double kMessageAnim = 0.3;

    UICashoutLogin(Node& root, ServiceRegistry& registry);
    ~UICashoutLogin() override;

    float CoupleCount() const;
    void OnBtnSure();
    void OnBtnClose();
    void OnBtnOk();

    TextField& InputAccount() const { return *go_InputAccount; }
    TextField& InputEmail() const { return *go_InputEmail; }
    bool Blocked() const { return go_Mask->ActiveSelf(); }
    // The message box's text while it is shown, else empty.
    std::string Message() const;
    const std::optional<RdmItem>& Item() const { return _item; }

protected:
    void InternalInit() override;
    void InternalAnimShow(const std::any& obj) override;

private:
    void ShowMessage(const std::string& text);
    void OnSubmitted(std::string result);
    Task<void> RecordOrder(RdmItem item, bool close);
    void SpendCoupon(const RdmItem& item);
    void OnFailed(int64_t code, const std::string& message);
    void Close();
    void RefreshCoupon();

    EventBus& _bus;
    IWalletDb* _walletDb = nullptr;
    IFxController* _fxController = nullptr;
    IAudio* _audio = nullptr;
    std::unique_ptr<TextField> go_InputAccount;
    std::unique_ptr<TextField> go_InputEmail;
    Text* go_AccountTip = nullptr;
    Text* go_AccountTip2 = nullptr;
    Text* go_TxtCoupon = nullptr;
    std::unique_ptr<SimpleButton> go_BtnSure;
    std::unique_ptr<SimpleButton> go_BtnCloseW;
    std::unique_ptr<SimpleButton> go_BtnOk;
    Node* go_Mask = nullptr;
    Node* go_ContainerMsg = nullptr;
    Node* go_info = nullptr;
    Text* go_TxtMsg = nullptr;
    Tween _msgAnim;
    std::optional<RdmItem> _item;
    Lifetime _lifetime;
};

}  // namespace pm
