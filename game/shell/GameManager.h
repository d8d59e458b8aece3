#pragma once
// The game scene's manager: binds every controller, handles props, reset and advert results, starts the game.
#include "engine/core/EventBus.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/Task.h"
#include "engine/platform/Vibration.h"

#include <any>
#include <string>

namespace pm {

class GameManager {
public:
    // Binds the controllers and registers the seven game-wide handlers.
    GameManager(ServiceRegistry& registry, EventBus& bus, Vibration& vibration);
    // Removes exactly the handlers it registered; bindings stay in the registry.
    ~GameManager();
    GameManager(const GameManager&) = delete;
    GameManager& operator=(const GameManager&) = delete;

    // Creates the controllers in order and launches LoadAsync.
    void Start();
    Task<void> LoadAsync();
    void CheckedStart();
    // True once "GameStart" has been published; false when LoadAsync failed.
    bool Started() const { return _started; }
    bool Failed() const { return _failed; }

    void OnDoublePropHandler(const std::any& payload);
    void OnFilterPropHandler(const std::any& payload);
    void OnMultiplePropHandler(const std::any& payload);
    void OnShufflePropHandler(const std::any& payload);
    void OnCrashPropHandler(const std::any& payload);
    void OnResetHandler(const std::any& payload);
    void OnAdHandler(const std::any& payload);

private:
    void BindTable();
    void CreateInOrder();
    // The three-way decision of every prop request: stock, a ready advert, or nothing.
    template <class StockQuery, class StockUse>
    void RequestProp(const std::string& placeId, StockQuery hasStock, StockUse useStock);

    Lifetime _lifetime;
    ServiceRegistry& _registry;
    EventBus& _bus;
    Vibration& _vibration;
    Task<void> _loading;
    bool _started = false;
    bool _failed = false;
};

}  // namespace pm
