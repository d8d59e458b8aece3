#pragma once
// The generic panel controller: loads a panel's template, keeps the panel, and releases both on Dispose.
#include "engine/assets/AssetLoader.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/platform/SceneRoots.h"
#include "game/shell/GameConst.h"
#include "game/ui/BaseUI.h"

#include <memory>
#include <string>
#include <type_traits>

namespace pm {

// T is the panel class: constructed as T(root, registry) on the root of its template's instance.
template <class T>
class UIController {
public:
    UIController(AssetLoader& vfs, ServiceRegistry& registry) : Vfs(&vfs), _registry(registry) {}
    virtual ~UIController() { UIController::Dispose(); }
    UIController(const UIController&) = delete;
    UIController& operator=(const UIController&) = delete;

    // Gives back the template, destroys the panel and forgets the loader. Subclasses drop their own handlers
    // and references first, then call this.
    virtual void Dispose() {
        if (Vfs && !Asset.empty()) Vfs->Release(Asset);
        Asset.clear();
        if (UI) {
            Node* root = _root.Get();
            UI.reset();
            if (root) root->Destroy();
        }
        Vfs = nullptr;
    }

    bool Loaded() const { return UI != nullptr; }

    AssetLoader* Vfs;
    // The key of the loaded template; empty before the load.
    std::string Asset;
    std::unique_ptr<T> UI;

protected:
    // Loads the panel's template under the UI canvas, active exactly when `visible`; Init waits for the first
    // Show. The template's "anim" member gives the panel's animation settings.
    Task<void> LoadPanel(bool visible) {
        std::string key = GameConst::GetUIPath<T>();
        std::unique_ptr<Node> instance = co_await Vfs->InstantiateAsync(key);
        Asset = key;
        Node& canvas = _registry.Get<SceneRoots>().ui;
        instance->size = canvas.size;
        Node& root = canvas.AddChild(std::move(instance));
        _root = root.Handle();
        root.SetActive(visible);
        UI = std::make_unique<T>(root, _registry);
        if constexpr (std::is_base_of_v<BaseUI, T>)
            UI->AnimData = BaseAnimData::FromTemplate(Vfs->TemplateData(key, "anim"), root);
    }

    ServiceRegistry& _registry;

private:
    NodeHandle _root;
};

}  // namespace pm
