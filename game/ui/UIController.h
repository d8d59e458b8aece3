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

// One loaded panel: its template key, the root of its instance under the UI canvas and the panel object.
template <class T>
struct PanelInstance {
    std::string Asset;
    NodeHandle Root;
    std::unique_ptr<T> UI;
};

// Loads the template "UI/<T::kUIName>" under the UI canvas, active exactly when `visible`, and builds T(root,
// registry) on it with the template's "anim" settings. Both pointers must outlive the load.
template <class T>
Task<PanelInstance<T>> InstantiatePanel(AssetLoader* vfs, ServiceRegistry* registry, bool visible) {
    std::string key = GameConst::GetUIPath<T>();
    std::unique_ptr<Node> instance = co_await vfs->InstantiateAsync(key);
    Node& canvas = registry->Get<SceneRoots>().ui;
    instance->SetSize(canvas.Size());
    Node& root = canvas.AddChild(std::move(instance));
    root.SetActive(visible);
    PanelInstance<T> panel{key, root.Handle(), std::make_unique<T>(root, *registry)};
    if constexpr (std::is_base_of_v<BaseUI, T>)
        panel.UI->AnimData = BaseAnimData::FromTemplate(vfs->TemplateData(key, "anim"), root);
    co_return std::move(panel);
}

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
        PanelInstance<T> panel = co_await InstantiatePanel<T>(Vfs, &_registry, visible);
        Asset = panel.Asset;
        _root = panel.Root;
        UI = std::move(panel.UI);
    }

    ServiceRegistry& _registry;

private:
    NodeHandle _root;
};

}  // namespace pm
