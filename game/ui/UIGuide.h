#pragma once
// The tutorial shown at the first start; its confirm button hands out the first PayPal balls.
#include "game/ui/SimpleButton.h"

#include <memory>

namespace pm {

class EventBus;
class IFxController;
class IGlobal;
class ServiceRegistry;

class UIGuide {
public:
    static constexpr const char* kUIName = "UIGuide";

    UIGuide(Node& root, ServiceRegistry& registry);
    ~UIGuide();
    UIGuide(const UIGuide&) = delete;
    UIGuide& operator=(const UIGuide&) = delete;

    void OnGotClick();
    Node& Root() const { return _root; }

    std::unique_ptr<SimpleButton> BtnGot;

private:
    Node& _root;
    ServiceRegistry& _registry;
    EventBus& _bus;
    IFxController* _fxController;
    IGlobal* _global;
};

}  // namespace pm
