#pragma once
// A node of the scene tree: transform, children it owns, and optional components.
//
// World nodes live in world units (y up) under the game camera; UI nodes live in reference pixels
// of the 1080 x 1920 canvas (y up, origin at the parent's anchor point) under the UI camera.
#include "engine/core/Math.h"
#include "engine/scene/Components.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pm {

class Node;

// A weak reference to a node: empty once the node is destroyed, so tweens and tasks never dangle.
class NodeHandle {
public:
    NodeHandle() = default;
    Node* Get() const;
    explicit operator bool() const { return Get() != nullptr; }
    Node* operator->() const { return Get(); }
    bool operator==(const NodeHandle& o) const { return Get() == o.Get(); }

private:
    friend class Node;
    explicit NodeHandle(std::weak_ptr<Node*> n) : _node(std::move(n)) {}
    std::weak_ptr<Node*> _node;
};

// 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Affine operator*(const Affine& o) const;  // this after o
    Affine Inverse() const;
    Vec2 ScaleXY() const;                      // lengths of the two axes
    float RotationDegrees() const;             // angle of the x axis
    bool operator==(const Affine&) const = default;
};

class Node {
public:
    explicit Node(std::string name = "Node");
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    const std::string& Name() const { return _name; }
    // Named children can change how the parent draws them (a scroll view's "Content").
    void SetName(std::string n);
    NodeHandle Handle() const { return NodeHandle(_self); }

    // Tree. A child belongs to its parent; Detach hands ownership back to the caller.
    Node* Parent() const { return _parent; }
    Node& AddChild(std::unique_ptr<Node> child);
    Node& AddChild(std::string name);
    std::unique_ptr<Node> Detach();
    // Moves this node under another parent, keeping ownership inside the tree.
    void SetParent(Node& newParent);
    void Destroy();  // removes and frees this node (not allowed on a root)
    const std::vector<std::unique_ptr<Node>>& Children() const { return _children; }
    size_t ChildCount() const { return _children.size(); }
    Node* Child(size_t i) const { return i < _children.size() ? _children[i].get() : nullptr; }
    // Direct child by name; a "A/B" path walks down.
    Node* Find(const std::string& path) const;
    // First node of that name anywhere below.
    Node* FindDeep(const std::string& name) const;
    void SetSiblingIndex(size_t index);
    size_t SiblingIndex() const;

    // Transform, relative to the parent; UI layout: size in reference pixels, anchor point in the parent's
    // rect and own pivot (0..1). Every write goes through a setter, which stamps the change (see ChangedAt).
    const Vec3& Position() const { return _position; }
    const Vec3& Scale() const { return _scale; }
    // Degrees; z turns, y squashes horizontally (a flip reads as a flip).
    const Vec3& Rotation() const { return _rotation; }
    const Vec2& Size() const { return _size; }
    const Vec2& Anchor() const { return _anchor; }
    const Vec2& Pivot() const { return _pivot; }
    void SetPosition(const Vec3& p) { Stamp(_position, p); }
    void SetScale(const Vec3& s) { Stamp(_scale, s); }
    void SetRotation(const Vec3& r) { Stamp(_rotation, r); }
    void SetSize(const Vec2& s) { StampDrawn(_size, s); }
    void SetAnchor(const Vec2& a) { Stamp(_anchor, a); }
    void SetPivot(const Vec2& p) { StampDrawn(_pivot, p); }

    bool ActiveSelf() const { return _activeSelf; }
    bool ActiveInHierarchy() const;
    void SetActive(bool a) { Stamp(_activeSelf, a); }

    // Overlays: a node with a sorting order draws after every node of a lower order.
    const std::optional<int>& SortingOrder() const { return _sortingOrder; }
    void SetSortingOrder(std::optional<int> order) { Stamp(_sortingOrder, order); }

    // The epoch of the last change to how this node or any node below it draws: a transform, sorting order,
    // activity, child or drawn component. Drawing ends an epoch each time it reads the trees, so a subtree
    // stamped no later than that reading is as it was then.
    uint64_t ChangedAt() const { return _changedAt; }
    // The epoch of the last change to what this node draws itself: its drawn components, size or pivot.
    uint64_t DrawnAt() const { return _drawnAt; }
    // Stamps the node's drawing now, so that the next frame draws it anew (its calls were made from
    // images that only pass through).
    void DrawAgain() const { Redrawn(); }
    // Ends the current epoch and returns it.
    static uint64_t EndEpoch();
    // Unique for the life of the process, unlike an address.
    uint64_t Id() const { return _id; }

    // Local transform and its composition up to the root.
    Affine LocalMatrix() const;
    Affine WorldMatrix() const;
    Vec2 WorldPosition() const;
    void SetWorldPosition(Vec2 p);
    // Product of every CanvasGroup alpha from the root down to this node.
    float EffectiveAlpha() const;
    // False when a CanvasGroup above switches input off.
    bool InputEnabled() const;

    // Components, at most one of each.
    Sprite& AddSprite();
    Text& AddText();
    FilledImage& AddFilledImage();
    CanvasGroup& AddCanvasGroup();
    Button& AddButton();
    Toggle& AddToggle();
    ScrollView& AddScrollView();
    Sprite* GetSprite() const { return _sprite.get(); }
    Text* GetText() const { return _text.get(); }
    FilledImage* GetFilledImage() const { return _image.get(); }
    CanvasGroup* GetCanvasGroup() const { return _group.get(); }
    Button* GetButton() const { return _button.get(); }
    Toggle* GetToggle() const { return _toggle.get(); }
    ScrollView* GetScrollView() const { return _scrollView.get(); }

    // Sets the Toggle's state and shows its "On" or "Off" child to match.
    void SetToggle(bool isOn);

private:
    friend class CanvasGroup;
    friend void detail::Redrawn(const Node& node);
    template <class T>
    void Stamp(T& field, const T& value) {
        if (field == value) return;
        field = value;
        Changed();
    }
    template <class T>
    void StampDrawn(T& field, const T& value) {
        if (field == value) return;
        field = value;
        Redrawn();
    }
    // Stamps this node and its ancestors with the current epoch. A node stamped with it has its ancestors
    // stamped too, so the walk up stops at the first one.
    void Changed() const;
    void Redrawn() const;
    template <class T, class... Args>
    T& AddDrawn(std::unique_ptr<T>& slot, Args&... args);

    // What drawing reads of every node it walks comes first, so that a node takes as few cache lines as it can:
    // of a child that nothing stamped, only its stamps and id.
    mutable uint64_t _changedAt;
    mutable uint64_t _drawnAt;
    uint64_t _id;
    Vec3 _position{0, 0, 0};
    Vec3 _scale{1, 1, 1};
    Vec3 _rotation{0, 0, 0};
    Vec2 _size{0, 0};
    Vec2 _anchor{0.5f, 0.5f};
    Vec2 _pivot{0.5f, 0.5f};
    bool _activeSelf = true;
    std::optional<int> _sortingOrder;
    std::vector<std::unique_ptr<Node>> _children;
    Node* _parent = nullptr;
    std::unique_ptr<Sprite> _sprite;
    std::unique_ptr<Text> _text;
    std::unique_ptr<FilledImage> _image;
    std::unique_ptr<CanvasGroup> _group;
    std::unique_ptr<ScrollView> _scrollView;
    std::string _name;
    std::shared_ptr<Node*> _self;
    std::unique_ptr<Button> _button;
    std::unique_ptr<Toggle> _toggle;
};

}  // namespace pm
