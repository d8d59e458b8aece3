#pragma once
// The base of the phone-prize screen's four sections and the services they share.
#include "engine/core/Random.h"
#include "engine/scene/Node.h"

namespace pm {

class AssetLoader;
class EventBus;
class ICamera;
class IFxController;
class IGameAD;
class ILevel;
class IphoneDb;
class Tweener;

struct IphoneServices {
    EventBus& bus;
    IphoneDb& db;
    IFxController& fx;
    IGameAD& ad;
    ILevel& level;
    Tweener& tweener;
    Random& random;
    AssetLoader& vfs;
    ICamera& camera;
};

class AIphoneGroup {
public:
    AIphoneGroup(Node& node, IphoneServices& services) : _node(node), _s(services) {}
    virtual ~AIphoneGroup() = default;
    AIphoneGroup(const AIphoneGroup&) = delete;
    AIphoneGroup& operator=(const AIphoneGroup&) = delete;

    // Once, when the main panel is built.
    virtual void Init() = 0;
    // Each time the main panel shows or hides.
    virtual void OnShow() = 0;
    virtual void OnHide() = 0;

    Node& Root() const { return _node; }

protected:
    // A part of the section; throws std::runtime_error naming the section when the template lacks it.
    Node& Part(const char* path) const;

    Node& _node;
    IphoneServices& _s;
};

}  // namespace pm
