#pragma once
// The base of every screen panel: one-time set-up at the first show, an enter and an exit animation, and three
// steps left to the concrete panel.
#include "engine/core/ServiceRegistry.h"
#include "engine/scene/Node.h"
#include "engine/tween/Tween.h"

#include <nlohmann/json.hpp>

#include <any>

namespace pm {

class Tweener;

enum class EViewAnim : int { ENone = 0, EFade = 1, EScale = 2 };

// A panel's animation settings, read from the "anim" member of its template's root.
struct BaseAnimData {
    // The part that animates; the panel's root when left empty (the template names it by "container").
    NodeHandle AnimContainer;
    float EnterAnimDuraiton = 0.3f;
    float ExitAnimDuration = 0.3f;
    EViewAnim EnterAnimType = EViewAnim::EFade;
    EViewAnim ExitAnimType = EViewAnim::ENone;

    // Unknown kinds and durations outside 0..10 s are refused with std::invalid_argument.
    static BaseAnimData FromTemplate(const nlohmann::json& anim, Node& root);
};

class BaseUI {
public:
    BaseUI(Node& root, ServiceRegistry& registry);
    // Stops a running enter or exit animation, so that its end never calls into a destroyed panel.
    virtual ~BaseUI() { _anim.Kill(); }
    BaseUI(const BaseUI&) = delete;
    BaseUI& operator=(const BaseUI&) = delete;

    // Activates the root, initialises once, starts the enter animation and calls InternalAnimShow at once.
    void Show(const std::any& obj = {});
    // Starts the exit animation; at its end the root is deactivated and InternalAnimHide is called. A closing
    // panel takes no more touches: what the player touches while it shrinks or fades away is what lies below.
    void Hide();

    Node& Root() const { return _root; }
    // The panel's layout rectangle (its root), known once the panel has been initialised.
    Node* rectTransform() const { return _rect; }
    bool IsInit() const { return _isInit; }

    BaseAnimData AnimData;

protected:
    virtual void InternalInit() {}
    virtual void InternalAnimShow(const std::any&) {}
    virtual void InternalAnimHide() {}

    // A child part by path; throws std::runtime_error naming the panel when the template lacks it.
    Node& Part(const std::string& path) const;

    ServiceRegistry& _registry;
    Tweener& _tweener;

private:
    void Init();
    void Deactivate();
    void SetTakesTouches(bool takes);

    Node& _root;
    Node* _rect = nullptr;
    CanvasGroup* _canvasGroup = nullptr;
    // The root's opacity group, which switches the panel's input off while it closes.
    CanvasGroup* _inputGroup = nullptr;
    bool _blocksWhenOpen = true;
    bool _isInit = false;
    Tween _anim;
};

}  // namespace pm
