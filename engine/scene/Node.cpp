/*
 * Keeps the scene tree: parents own their children, and world matrices, opacity and activity are
 * worked out on demand by walking up to the root. A change stamps its node and the ancestors with
 * the current epoch, and EndEpoch opens the next one, so a reader can tell which subtrees changed
 * since it last looked. Handles watch a small slot holding the node's address, which the
 * destructor clears. The epoch and id counters are shared by all trees in the process.
 */
#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace pm {

Node* NodeHandle::Get() const {
    auto p = _node.lock();
    return p ? *p : nullptr;
}

Affine Affine::operator*(const Affine& o) const {
    return {a * o.a + c * o.b,         b * o.a + d * o.b,         a * o.c + c * o.d,
            b * o.c + d * o.d,         a * o.tx + c * o.ty + tx,  b * o.tx + d * o.ty + ty};
}

Affine Affine::Inverse() const {
    float det = a * d - b * c;
    // A node scaled to 0 on either axis has no inverse; the identity is returned instead of
    // dividing by zero.
    if (std::abs(det) < 1e-12f) return {};
    float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // The offset is negated and taken through the inverted axes: scale 2 with tx 10 gives scale
    // 0.5 with tx -5, so 10 maps back to 0.
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

// Lengths carry no sign, so a mirrored axis of scale -2 reads as 2.
Vec2 Affine::ScaleXY() const { return {std::sqrt(a * a + b * b), std::sqrt(c * c + d * d)}; }

float Affine::RotationDegrees() const { return std::atan2(b, a) * 180.f / std::numbers::pi_v<float>; }

namespace {
uint64_t g_epoch = 1;
uint64_t g_lastId = 0;
}  // namespace

// Returns the epoch just closed; later changes carry a higher number.
uint64_t Node::EndEpoch() { return g_epoch++; }

Node::Node(std::string name)
    : _changedAt(g_epoch), _drawnAt(g_epoch), _id(++g_lastId), _name(std::move(name)),
      _self(std::make_shared<Node*>(this)) {}

void Node::Changed() const {
    for (const Node* n = this; n && n->_changedAt != g_epoch; n = n->_parent) n->_changedAt = g_epoch;
}

void Node::Redrawn() const {
    _drawnAt = g_epoch;
    Changed();
}

void detail::Redrawn(const Node& node) { node.Redrawn(); }

void Node::SetName(std::string n) {
    _name = std::move(n);
    if (_parent) _parent->Redrawn();
}

void CanvasGroup::SetAlpha(float alpha) {
    if (alpha == _alpha) return;
    _alpha = alpha;
    _owner.Changed();
}

// Runs before the members are destroyed, so handles to this node are already empty while its
// children go.
Node::~Node() { *_self = nullptr; }

Node& Node::AddChild(std::unique_ptr<Node> child) {
    child->_parent = this;
    _children.push_back(std::move(child));
    // A new child already carries the current epoch, so its own later changes would stop there at
    // once. Stamping the parent here keeps the rule that a stamped node has stamped ancestors.
    Changed();
    return *_children.back();
}

Node& Node::AddChild(std::string name) { return AddChild(std::make_unique<Node>(std::move(name))); }

std::unique_ptr<Node> Node::Detach() {
    if (!_parent) throw std::logic_error("Detach on a root node");
    auto& siblings = _parent->_children;
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& c) { return c.get() == this; });
    // Ownership moves out first, so that erase destroys an empty slot and not this node.
    std::unique_ptr<Node> self = std::move(*it);
    siblings.erase(it);
    _parent->Changed();
    _parent = nullptr;
    return self;
}

// The position stays relative, so the node generally moves on screen with its new parent, and it
// becomes the last child. A root throws from Detach.
void Node::SetParent(Node& newParent) {
    for (Node* p = &newParent; p; p = p->_parent)
        if (p == this) throw std::logic_error("a node cannot become its own descendant");
    newParent.AddChild(Detach());
}

// The returned owner is dropped at once, which frees the node and its subtree; the caller must not
// touch it afterwards.
void Node::Destroy() { Detach(); }

Node* Node::Find(const std::string& path) const {
    auto slash = path.find('/');
    std::string head = path.substr(0, slash);
    for (auto& c : _children) {
        if (c->_name != head) continue;
        if (slash == std::string::npos) return c.get();
        // Siblings may share a name: if the first "A" has no "B", the search for "A/B" goes on to
        // the next "A".
        if (Node* found = c->Find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

// Direct children win over deeper nodes, but after that each child's subtree is searched whole
// before the next child's.
Node* Node::FindDeep(const std::string& name) const {
    for (auto& c : _children)
        if (c->_name == name) return c.get();
    for (auto& c : _children)
        if (Node* found = c->FindDeep(name)) return found;
    return nullptr;
}

void Node::SetSiblingIndex(size_t index) {
    if (!_parent) return;
    auto& siblings = _parent->_children;
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& c) { return c.get() == this; });
    auto self = std::move(*it);
    siblings.erase(it);
    // The index counts places after removal: among 4 siblings, 9 becomes 3, the last place.
    index = std::min(index, siblings.size());
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
    _parent->Changed();
}

size_t Node::SiblingIndex() const {
    if (!_parent) return 0;
    auto& siblings = _parent->_children;
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& c) { return c.get() == this; });
    return static_cast<size_t>(it - siblings.begin());
}

bool Node::ActiveInHierarchy() const {
    for (const Node* n = this; n; n = n->_parent)
        if (!n->_activeSelf) return false;
    return true;
}

Affine Node::LocalMatrix() const {
    constexpr float kDeg = std::numbers::pi_v<float> / 180.f;
    // Most nodes never turn. cos(±0) is exactly 1 and sin(±0) is the same zero, so skipping them changes no
    // result, not even the sign of a zero.
    auto cosOf = [](float degrees) { return degrees == 0.f ? 1.f : std::cos(degrees * kDeg); };
    // A turn about y shows as a horizontal squash, so a half turn mirrors the node.
    float squash = cosOf(_rotation.y);
    // A turn about x likewise squashes vertically; 180 degrees turns the node upside down.
    float squashY = cosOf(_rotation.x);
    float sx = _scale.x * squash, sy = _scale.y * squashY;
    float cz = cosOf(_rotation.z), sz = _rotation.z == 0.f ? _rotation.z : std::sin(_rotation.z * kDeg);
    Vec2 offset{_position.x, _position.y};
    if (_parent) {
        // With a parent 200 wide and pivot 0.5, anchor 1 adds 100, the distance from its pivot to
        // its right edge.
        offset.x += (_anchor.x - _parent->_pivot.x) * _parent->_size.x;
        offset.y += (_anchor.y - _parent->_pivot.y) * _parent->_size.y;
    }
    // Scale applies first, then the turn about z, then the offset.
    return {cz * sx, sz * sx, -sz * sy, cz * sy, offset.x, offset.y};
}

Affine Node::WorldMatrix() const {
    Affine m = LocalMatrix();
    for (const Node* p = _parent; p; p = p->_parent) m = p->LocalMatrix() * m;
    return m;
}

Vec2 Node::WorldPosition() const {
    Affine m = WorldMatrix();
    return {m.tx, m.ty};
}

void Node::SetWorldPosition(Vec2 p) {
    Vec2 local = p;
    if (_parent) {
        Affine parentWorld = _parent->WorldMatrix();
        Affine withoutOwn = LocalMatrix();
        // Solve parent * (T_offset + position) = p for position.
        Vec2 inParent = parentWorld.Inverse().Apply(p);
        // The matrix offset less the position leaves the anchor's share. With an unscaled parent
        // at 50 and a share of 100, world 180 is 130 in the parent, so the position becomes 30.
        local = {inParent.x - (withoutOwn.tx - _position.x), inParent.y - (withoutOwn.ty - _position.y)};
    }
    SetPosition({local.x, local.y, _position.z});
}

float Node::EffectiveAlpha() const {
    float alpha = 1.f;
    for (const Node* n = this; n; n = n->_parent)
        if (n->_group) alpha *= n->_group->Alpha();
    return alpha;
}

// The node's own group counts too, and either flag being off is enough.
bool Node::InputEnabled() const {
    for (const Node* n = this; n; n = n->_parent)
        if (n->_group && (!n->_group->interactable || !n->_group->blocksRaycasts)) return false;
    return true;
}

template <class T>
static T& Ensure(std::unique_ptr<T>& slot) {
    if (!slot) slot = std::make_unique<T>();
    return *slot;
}

// A component that draws changes how the node draws once added.
template <class T, class... Args>
T& Node::AddDrawn(std::unique_ptr<T>& slot, Args&... args) {
    // Adding again returns the existing component with its settings, and stamps nothing.
    if (!slot) {
        slot = std::make_unique<T>(args...);
        Redrawn();
    }
    return *slot;
}

Sprite& Node::AddSprite() { return AddDrawn(_sprite, *this); }
Text& Node::AddText() { return AddDrawn(_text, *this); }
FilledImage& Node::AddFilledImage() { return AddDrawn(_image, *this); }
CanvasGroup& Node::AddCanvasGroup() { return AddDrawn(_group, *this); }
ScrollView& Node::AddScrollView() { return AddDrawn(_scrollView); }
Button& Node::AddButton() { return Ensure(_button); }
Toggle& Node::AddToggle() { return Ensure(_toggle); }

// Creates the toggle if there is none, tolerates either child being absent, and does not call
// onValueChanged.
void Node::SetToggle(bool isOn) {
    AddToggle().isOn = isOn;
    if (Node* on = Find("On")) on->SetActive(isOn);
    if (Node* off = Find("Off")) off->SetActive(!isOn);
}

}  // namespace pm
