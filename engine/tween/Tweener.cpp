/*
 * Builds tweens from getter and setter pairs over node properties and plays them. The factories
 * clamp the duration at zero and go through Add, which keeps one shared reference in a list and
 * wraps another in the returned handle. Update advances the roots in _tweens, then drops whatever
 * has ended or moved into a sequence, and finally merges _added. Register fills _added while
 * _updating is set, so callbacks can make tweens without resizing the list being walked. The kill
 * functions work on a snapshot of both lists taken by Roots.
 */
#include "engine/tween/Tweener.h"

#include "engine/tween/PunchTween.h"
#include "engine/tween/SequenceTween.h"
#include "engine/tween/TweenCore.h"
#include "engine/tween/ValueTween.h"

#include <algorithm>
#include <stdexcept>

namespace pm {
namespace {

using detail::NodeAccess;

// The graphic a fade or a colour tween works on: the node's Sprite, else FilledImage, else Text.
Graphic* GraphicOf(const Node& n) {
    if (n.GetSprite()) return n.GetSprite();
    if (n.GetFilledImage()) return n.GetFilledImage();
    if (n.GetText()) return n.GetText();
    return nullptr;
}

Vec3 GetPosition(const Node& n) { return n.Position(); }
void SetPosition(Node& n, const Vec3& v) { n.SetPosition(v); }
float GetX(const Node& n) { return n.Position().x; }
// The other two axes are read again at each write, so MoveX and MoveY can run on one node
// together: at (1, 2, 3), writing 5 gives (5, 2, 3).
void SetX(Node& n, const float& v) { n.SetPosition({v, n.Position().y, n.Position().z}); }
float GetY(const Node& n) { return n.Position().y; }
void SetY(Node& n, const float& v) { n.SetPosition({n.Position().x, v, n.Position().z}); }
Vec2 GetWorld(const Node& n) { return n.WorldPosition(); }
void SetWorld(Node& n, const Vec2& v) { n.SetWorldPosition(v); }
Vec3 GetScale(const Node& n) { return n.Scale(); }
void SetScale(Node& n, const Vec3& v) { n.SetScale(v); }
Vec3 GetRotation(const Node& n) { return n.Rotation(); }
void SetRotation(Node& n, const Vec3& v) { n.SetRotation(v); }
float GetRotationZ(const Node& n) { return n.Rotation().z; }
void SetRotationZ(Node& n, const float& v) { n.SetRotation({n.Rotation().x, n.Rotation().y, v}); }
// The group is looked up on every call. If it disappears during a fade, reads give 0 and writes do
// nothing, but the tween runs on, because NodeAccess fails only when the node itself is gone.
float GetGroupAlpha(const Node& n) { return n.GetCanvasGroup() ? n.GetCanvasGroup()->Alpha() : 0.f; }
void SetGroupAlpha(Node& n, const float& v) {
    if (auto* g = n.GetCanvasGroup()) g->SetAlpha(v);
}
float GetGraphicAlpha(const Node& n) {
    const Graphic* g = GraphicOf(n);
    return g ? g->Color().a : 0.f;
}
// The graphic is chosen anew on each write, so a node that gains a Sprite while its Text fades has
// the Sprite faded from then on.
void SetGraphicAlpha(Node& n, const float& v) {
    if (Graphic* g = GraphicOf(n)) g->SetAlpha(v);
}
Rgba GetGraphicColor(const Node& n) {
    const Graphic* g = GraphicOf(n);
    return g ? g->Color() : Rgba{};
}
void SetGraphicColor(Node& n, const Rgba& v) {
    if (Graphic* g = GraphicOf(n)) g->SetColor(v);
}
float GetFill(const Node& n) { return n.GetFilledImage() ? n.GetFilledImage()->FillAmount() : 0.f; }
void SetFill(Node& n, const float& v) {
    if (auto* i = n.GetFilledImage()) i->SetFillAmount(v);
}

template <class T>
std::shared_ptr<detail::TweenCore> NodeTween(Node& node, T (*get)(const Node&), void (*set)(Node&, const T&), T to,
                                             double duration) {
    // The tween holds a handle, not the reference, so a node destroyed midway makes the next read
    // or write fail and the tween mark itself lost. With 0.0 as its first argument, std::max turns
    // a NaN duration into 0 as well as a negative one.
    return std::make_shared<detail::ValueTween<T, NodeAccess<T>>>(NodeAccess<T>{node.Handle(), get, set}, to,
                                                                  std::max(0.0, duration), Tweener::kDefaultEase);
}

// Checked when the tween is made, because the accessors tolerate a missing component and the tween
// would otherwise run its full time without effect.
void Require(bool present, const char* what, const Node& node) {
    if (!present) throw std::logic_error(std::string(what) + " on node \"" + node.Name() + "\", which has none");
}

}  // namespace

Tweener::~Tweener() { CancelAll(); }

void Tweener::CancelAll() {
    // Cancelling a task may run code that makes new tweens; end those too.
    while (!_tweens.empty() || !_added.empty()) {
        // The lists are emptied before anything ends, so tweens made by cancelled tasks collect in
        // fresh ones for the next pass. The loop finishes only when a pass adds nothing new.
        auto all = std::move(_tweens);
        _tweens.clear();
        all.insert(all.end(), _added.begin(), _added.end());
        _added.clear();
        for (auto& t : all)
            if (!t->Nested()) t->End(true);
    }
}

void Tweener::Update(double dt) {
    // A nested call would erase from _tweens while the outer loop is still walking it.
    if (_updating) throw std::logic_error("Tweener::Update called from inside a tween");
    // Written as a negation so that NaN becomes 0 too; a test for dt <= 0 would let it through.
    if (!(dt > 0)) dt = 0;
    _updating = true;
    // Clears the flag even when Advance throws. Otherwise each later Update would throw as well,
    // and new tweens would stay in _added for good.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{_updating};
    // New tweens go to _added meanwhile, so this list keeps its size and its elements.
    for (auto& t : _tweens)
        if (!t->Nested()) t->Advance(dt);
    // Removal waits until the loop is over. A step that joined a sequence leaves here, since its
    // sequence drives it from then on and it must not advance twice.
    std::erase_if(_tweens, [](const auto& t) { return t->Ended() || t->Nested(); });
    // Tweens that ended or were nested in the same frame they were made never enter the main list.
    for (auto& t : _added)
        if (!t->Ended() && !t->Nested()) _tweens.push_back(std::move(t));
    _added.clear();
}

void Tweener::Register(std::shared_ptr<detail::TweenCore> core) { (_updating ? _added : _tweens).push_back(std::move(core)); }

Tween Tweener::Add(std::shared_ptr<detail::TweenCore> core) {
    // The copy for the list comes first; moving core into the handle before this would register a
    // null pointer.
    Register(core);
    return Tween(std::move(core));
}

Tween Tweener::Move(Node& node, Vec3 to, double duration) {
    return Add(NodeTween<Vec3>(node, GetPosition, SetPosition, to, duration));
}

Tween Tweener::MoveX(Node& node, float to, double duration) {
    return Add(NodeTween<float>(node, GetX, SetX, to, duration));
}

Tween Tweener::MoveY(Node& node, float to, double duration) {
    return Add(NodeTween<float>(node, GetY, SetY, to, duration));
}

Tween Tweener::MoveWorld(Node& node, Vec2 to, double duration) {
    return Add(NodeTween<Vec2>(node, GetWorld, SetWorld, to, duration));
}

Tween Tweener::Scale(Node& node, Vec3 to, double duration) {
    return Add(NodeTween<Vec3>(node, GetScale, SetScale, to, duration));
}

Tween Tweener::Scale(Node& node, float to, double duration) { return Scale(node, Vec3{to, to, to}, duration); }

Tween Tweener::Rotate(Node& node, Vec3 to, double duration) {
    return Add(NodeTween<Vec3>(node, GetRotation, SetRotation, to, duration));
}

Tween Tweener::RotateZ(Node& node, float to, double duration) {
    return Add(NodeTween<float>(node, GetRotationZ, SetRotationZ, to, duration));
}

Tween Tweener::FadeGroup(Node& node, float to, double duration) {
    Require(node.GetCanvasGroup() != nullptr, "FadeGroup needs a CanvasGroup", node);
    return Add(NodeTween<float>(node, GetGroupAlpha, SetGroupAlpha, to, duration));
}

Tween Tweener::FadeGraphic(Node& node, float to, double duration) {
    Require(GraphicOf(node) != nullptr, "FadeGraphic needs a Sprite, FilledImage or Text", node);
    return Add(NodeTween<float>(node, GetGraphicAlpha, SetGraphicAlpha, to, duration));
}

Tween Tweener::Color(Node& node, Rgba to, double duration) {
    Require(GraphicOf(node) != nullptr, "Color needs a Sprite, FilledImage or Text", node);
    return Add(NodeTween<Rgba>(node, GetGraphicColor, SetGraphicColor, to, duration));
}

Tween Tweener::Fill(Node& node, float to, double duration) {
    Require(node.GetFilledImage() != nullptr, "Fill needs a FilledImage", node);
    return Add(NodeTween<float>(node, GetFill, SetFill, to, duration));
}

Tween Tweener::PunchPosition(Node& node, Vec3 punch, double duration, int vibrato, float elasticity) {
    return Add(std::make_shared<detail::PunchTween>(NodeAccess<Vec3>{node.Handle(), GetPosition, SetPosition}, punch,
                                                    std::max(0.0, duration), vibrato, elasticity, kDefaultEase));
}

Tween Tweener::PunchScale(Node& node, Vec3 punch, double duration, int vibrato, float elasticity) {
    return Add(std::make_shared<detail::PunchTween>(NodeAccess<Vec3>{node.Handle(), GetScale, SetScale}, punch,
                                                    std::max(0.0, duration), vibrato, elasticity, kDefaultEase));
}

Tween Tweener::PunchRotation(Node& node, Vec3 punch, double duration, int vibrato, float elasticity) {
    return Add(std::make_shared<detail::PunchTween>(NodeAccess<Vec3>{node.Handle(), GetRotation, SetRotation}, punch,
                                                    std::max(0.0, duration), vibrato, elasticity, kDefaultEase));
}

Tween Tweener::To(std::function<float()> getter, std::function<void(float)> setter, float to, double duration) {
    // Refused here because calling an empty std::function would throw only later, from inside
    // Update. These tweens have no node to lose, so whatever the functions capture must outlive
    // the tween, and Kill by node finds them only through SetTarget.
    if (!getter || !setter) throw std::logic_error("Tweener::To needs a getter and a setter");
    return Add(std::make_shared<detail::ValueTween<float, detail::FunctionAccess>>(
        detail::FunctionAccess{std::move(getter), std::move(setter)}, to, std::max(0.0, duration), kDefaultEase));
}

Sequence Tweener::CreateSequence() {
    auto core = std::make_shared<detail::SequenceTween>();
    // Registered while still empty, like any other root.
    Register(core);
    return Sequence(std::move(core));
}

std::vector<std::shared_ptr<detail::TweenCore>> Tweener::Roots() const {
    std::vector<std::shared_ptr<detail::TweenCore>> roots;
    // Both lists are read, so a kill from a callback also reaches tweens made earlier in the same
    // Update. The shared pointers keep each tween alive while the caller ends it.
    for (const auto* list : {&_tweens, &_added})
        for (const auto& t : *list)
            if (!t->Ended() && !t->Nested()) roots.push_back(t);
    return roots;
}

template <class Match>
int Tweener::KillWhere(Match match, bool complete) {
    // A copy: completing a tween runs callbacks that may make or kill others.
    int killed = 0;
    for (auto& t : Roots()) {
        // Checked again because an earlier kill in this loop may have ended this one. If three
        // match and the first one's callback kills the second, the result is 2.
        if (t->Ended() || !match(*t)) continue;
        t->Kill(complete);
        ++killed;
    }
    return killed;
}

int Tweener::Kill(const Node& target, bool complete) {
    return KillWhere([&](const detail::TweenCore& t) { return t.Targets(target); }, complete);
}

int Tweener::Kill(const std::string& id, bool complete) {
    // Only roots are compared, so an id set on a step inside a sequence is not found.
    return KillWhere([&](const detail::TweenCore& t) { return t.Id() == id; }, complete);
}

void Tweener::KillAll(bool complete) {
    KillWhere([](const detail::TweenCore&) { return true; }, complete);
}

size_t Tweener::ActiveCount() const {
    // Killed tweens stay in the lists until the next Update removes them, so the list sizes alone
    // would count too many.
    auto active = [](const auto& t) { return !t->Ended() && !t->Nested(); };
    return std::count_if(_tweens.begin(), _tweens.end(), active) + std::count_if(_added.begin(), _added.end(), active);
}

}  // namespace pm
