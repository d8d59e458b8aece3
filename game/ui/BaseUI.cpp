/*
 * Drives a panel through opening and closing around one tween, which the two directions share. The
 * first show runs a one-time set-up that picks the animated part and its opacity group from
 * AnimData, so those settings must be in place before it. Each later show only restarts the enter
 * animation. Hiding turns touches off and lets the exit animation end in Deactivate, or goes there
 * directly when there is no exit animation.
 */
#include "game/ui/BaseUI.h"

#include "engine/tween/Tweener.h"

#include <stdexcept>

namespace pm {

namespace {

// A missing setting keeps the fallback, while a misspelt one throws, so a typing error in a
// template is not taken for a default.
EViewAnim ToAnim(const nlohmann::json& j, EViewAnim fallback) {
    if (j.is_null()) return fallback;
    const std::string s = j.get<std::string>();
    if (s == "ENone") return EViewAnim::ENone;
    if (s == "EFade") return EViewAnim::EFade;
    if (s == "EScale") return EViewAnim::EScale;
    throw std::invalid_argument("unknown panel animation '" + s + "'");
}

float ToDuration(const nlohmann::json& j, float fallback) {
    if (j.is_null()) return fallback;
    const float d = j.get<float>();
    // Written as a negated range test so that NaN is refused too: each comparison with NaN is
    // false. Both 0 and 10 are accepted.
    if (!(d >= 0.f && d <= 10.f)) throw std::invalid_argument("panel animation duration out of 0..10 s");
    return d;
}

}  // namespace

// Anything but a JSON object gives the plain defaults. A missing member is read as null, so
// leaving it out and writing null both keep the field's default.
BaseAnimData BaseAnimData::FromTemplate(const nlohmann::json& anim, Node& root) {
    BaseAnimData d;
    if (!anim.is_object()) return d;
    d.EnterAnimDuraiton = ToDuration(anim.value("EnterAnimDuraiton", nlohmann::json()), d.EnterAnimDuraiton);
    d.ExitAnimDuration = ToDuration(anim.value("ExitAnimDuration", nlohmann::json()), d.ExitAnimDuration);
    d.EnterAnimType = ToAnim(anim.value("EnterAnimType", nlohmann::json()), d.EnterAnimType);
    d.ExitAnimType = ToAnim(anim.value("ExitAnimType", nlohmann::json()), d.ExitAnimType);
    if (anim.contains("AnimContainer")) {
        const std::string path = anim["AnimContainer"].get<std::string>();
        Node* container = root.Find(path);
        if (!container) throw std::invalid_argument("panel animation container '" + path + "' not found");
        d.AnimContainer = container->Handle();
    }
    return d;
}

BaseUI::BaseUI(Node& root, ServiceRegistry& registry)
    : _registry(registry), _tweener(registry.Get<Tweener>()), _root(root) {}

Node& BaseUI::Part(const std::string& path) const {
    Node* n = _root.Find(path);
    if (!n) throw std::runtime_error("panel " + _root.Name() + " has no part " + path);
    return *n;
}

void BaseUI::Init() {
    _isInit = true;
    _rect = &_root;
    // Panels always draw in screen space through the UI camera: the UI tree is drawn that way as a whole.
    if (!AnimData.AnimContainer) AnimData.AnimContainer = _root.Handle();
    // A fade exit needs the opacity group as much as a fade enter does.
    if (AnimData.EnterAnimType == EViewAnim::EFade || AnimData.ExitAnimType == EViewAnim::EFade) {
        Node& container = *AnimData.AnimContainer.Get();
        _canvasGroup = container.GetCanvasGroup() ? container.GetCanvasGroup() : &container.AddCanvasGroup();
    }
    _inputGroup = _root.GetCanvasGroup() ? _root.GetCanvasGroup() : &_root.AddCanvasGroup();
    // Remembers the template's own choice. A panel built to let touches through stays that way,
    // because reopening restores this value and not simply true.
    _blocksWhenOpen = _inputGroup->blocksRaycasts;
    InternalInit();
}

void BaseUI::Show(const std::any& obj) {
    _root.SetActive(true);
    if (!_isInit) Init();
    // Stops an exit still running; otherwise its completion would deactivate the panel that has
    // just been shown again.
    _anim.Kill();
    SetTakesTouches(true);
    Node* container = AnimData.AnimContainer.Get();
    switch (AnimData.EnterAnimType) {
        case EViewAnim::EScale:
            if (container) {
                container->SetScale({0, 0, 0});
                _anim = _tweener.Scale(*container, 1.f, AnimData.EnterAnimDuraiton).SetEase(Ease::OutBack);
            }
            break;
        case EViewAnim::EFade:
            if (container && _canvasGroup) {
                _canvasGroup->SetAlpha(0.f);
                _anim = _tweener.FadeGroup(*container, 1.f, AnimData.EnterAnimDuraiton);
            }
            break;
        case EViewAnim::ENone:
            break;
    }
    InternalAnimShow(obj);
}

void BaseUI::Deactivate() {
    _root.SetActive(false);
    // Undoes the block set by Hide, so the group is back in its open state while the panel is
    // inactive.
    SetTakesTouches(true);
    InternalAnimHide();
}

void BaseUI::SetTakesTouches(bool takes) {
    if (_inputGroup) _inputGroup->blocksRaycasts = takes && _blocksWhenOpen;
}

// An animated exit only begins here: the root stays active until the tween completes, and a Show
// before then cancels the closing.
void BaseUI::Hide() {
    Node* container = AnimData.AnimContainer.Get();
    switch (AnimData.ExitAnimType) {
        case EViewAnim::ENone:
            _anim.Kill();
            Deactivate();
            return;
        case EViewAnim::EScale:
            if (!container) return;
            _anim.Kill();
            SetTakesTouches(false);
            _anim = _tweener.Scale(*container, 0.f, AnimData.ExitAnimDuration).OnComplete([this] { Deactivate(); });
            return;
        case EViewAnim::EFade:
            if (!container || !_canvasGroup) return;
            _anim.Kill();
            SetTakesTouches(false);
            _anim = _tweener.FadeGroup(*container, 0.f, AnimData.ExitAnimDuration).OnComplete([this] { Deactivate(); });
            return;
    }
}

}  // namespace pm
