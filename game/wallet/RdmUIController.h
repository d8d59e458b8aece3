#pragma once
// Owns every reward-layer panel and opens or closes it on its event-bus message.
#include "engine/core/EventBus.h"
#include "game/ui/UIController.h"
#include "game/wallet/IPPUI.h"
#include "game/wallet/UIRdmCollect.h"

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace pm {

class IFxController;
class IphoneDb;

class RdmUIController final : public UIController<UIRdmCollect>, public IPPUI {
public:
    using Dependencies = std::tuple<AssetLoader, IFxController, IphoneDb, ServiceRegistry>;

    struct UIInfo {
        std::string ResPath;
        // The loaded template's key; empty while loading.
        std::string Asset;
        BaseUI* UI = nullptr;
        NodeHandle Root;
        // Every panel but the collect panel, which the base controller owns.
        std::unique_ptr<BaseUI> Owned;
    };

    RdmUIController(AssetLoader& vfs, IFxController& fxController, IphoneDb& phoneDb, ServiceRegistry& registry);
    ~RdmUIController() override;

    // Loads the panels one after another, each hidden (or shown when `visible`).
    Task<void> PreLoad(bool visible) override;
    void Dispose() override;

    // The loaded panel of a type name ("UIRdmWallet"), or null.
    BaseUI* Panel(const std::string& typeName) const;
    template <class T>
    T* PanelAs() const {
        return dynamic_cast<T*>(Panel(T::kUIName));
    }

    std::map<std::string, UIInfo> dicPPInfo;

private:
    using Handler = void (RdmUIController::*)(const std::any&);

    template <class T>
    Task<void> LoadOne(bool visible);
    // Shows (with its argument) or hides a panel; a request for a panel still loading waits for it.
    void Apply(const std::string& typeName, bool open, std::any arg = {});

    void OnCollect(const std::any& payload);
    void OnCashOut(const std::any& payload);
    void OnRule(const std::any& payload);
    void OnDaily(const std::any& payload);
    Task<void> OpenDaily(bool open);
    void OnCouponTip(const std::any& payload);
    void OnWallet(const std::any& payload);
    void OnLottery(const std::any& payload);
    void OnSpin(const std::any& payload);
    void OnIphoneMain(const std::any& payload);
    void OnIphoneUseInfo(const std::any& payload);

    EventBus& _bus;
    IFxController* fxController;
    IphoneDb* phoneDb;
    // Message name to handler, in registration order.
    std::vector<std::pair<std::string, Handler>> dicEvents;
    std::map<std::string, std::pair<bool, std::any>> _pending;
    Lifetime _lifetime;
};

}  // namespace pm
