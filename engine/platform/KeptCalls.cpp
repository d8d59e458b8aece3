#include "engine/platform/KeptCalls.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cstdlib>

namespace pm::render {
namespace {

std::pair<int, int> OrderOf(const Node& node, std::pair<int, int> inherited) {
    return node.SortingOrder() ? std::pair{1, *node.SortingOrder()} : inherited;
}

Context RootContext(const Node& root) {
    return {root.WorldMatrix(), root.EffectiveAlpha(), OrderOf(root, {0, 0}), std::nullopt};
}

// Where a child draws under its parent; none when it is switched off or scrolled out of sight.
std::optional<Context> ChildContext(const Node& parent, const Context& ctx, const Node* content, const Node& child,
                                    const Space& space) {
    if (!child.ActiveSelf()) return std::nullopt;
    std::optional<SDL_Rect> clip = ctx.clip;
    if (&child == content) {
        SDL_Rect view = ScreenRect(parent, ctx.world, space), inside;
        if (ctx.clip && !SDL_IntersectRect(&view, &*ctx.clip, &inside)) return std::nullopt;
        if (!ctx.clip) inside = view;
        if (inside.w <= 0 || inside.h <= 0) return std::nullopt;
        clip = inside;
    }
    const CanvasGroup* group = child.GetCanvasGroup();
    return Context{ctx.world * child.LocalMatrix(), group ? ctx.alpha * group->Alpha() : ctx.alpha,
                   OrderOf(child, ctx.order), clip};
}

bool Draws(const Node& node) { return node.GetSprite() || node.GetFilledImage() || node.GetText(); }

const Node* ScrollContent(const Node& node) { return node.GetScrollView() ? node.Find("Content") : nullptr; }

bool SameContext(const Context& a, const Context& b) {
    return a.world == b.world && a.alpha == b.alpha && a.order == b.order && SameClip(a.clip, b.clip);
}

}  // namespace

void KeptCalls::Walk(const Node& root, const Space& space, uint64_t lastEpoch, bool fresh, const Build& build,
                     std::vector<const DrawOp*>& calls) {
    bool sameSpace = _space && _space->origin == space.origin && _space->scale == space.scale;
    std::optional<Entry> last = std::move(_root);
    _root.reset();
    if (!sameSpace || fresh || (last && last->id != root.Id())) last.reset();
    _space = space;
    _lastEpoch = lastEpoch;
    _build = &build;
    _carried.assign(_last.size(), 0);
    if (root.ActiveInHierarchy()) _root = WalkNode(root, RootContext(root), last ? &*last : nullptr, 0);
    _build = nullptr;
    Check(root);
    // Stable, so nodes of one order keep their tree order.
    const std::vector<Placed>* inOrder = &_now;
    auto byOrder = [](const Placed& a, const Placed& b) { return a.order < b.order; };
    if (!std::is_sorted(_now.begin(), _now.end(), byOrder)) {
        _sorted = _now;
        std::stable_sort(_sorted.begin(), _sorted.end(), byOrder);
        inOrder = &_sorted;
    }
    for (const Placed& p : *inOrder)
        for (uint32_t i = 0; i < p.count; ++i) calls.push_back(p.ops + i);
}

void KeptCalls::EndFrame() {
    for (size_t i = 0; i < _last.size(); ++i) {
        if (_carried[i]) continue;
        Drawn& d = _pool[_last[i].drawn];
        d.ops.clear();
        d.images = {};
        _spare.push_back(_last[i].drawn);
    }
    std::swap(_now, _last);
    _now.clear();
}

// `last`: the node's entry of the last frame, whose drawn nodes lay there from `lastBegin`; none when it was
// not walked or kept then.
KeptCalls::Entry KeptCalls::WalkNode(const Node& node, const Context& ctx, Entry* last, uint32_t lastBegin) {
    bool same = last && SameContext(last->ctx, ctx);
    if (same && node.ChangedAt() <= _lastEpoch) {
        Carry(lastBegin, last->count);
        return std::move(*last);
    }
    Entry entry{node.Id(), ctx, 0, 0, {}};
    auto begin = static_cast<uint32_t>(_now.size());
    if (ctx.alpha <= 0.f) return entry;
    if (Draws(node)) {
        if (same && node.DrawnAt() <= _lastEpoch && last->count > 0 && _last[lastBegin].nodeId == node.Id())
            Carry(lastBegin, 1);
        else
            BuildNode(node, ctx);
    }
    const Node* content = ScrollContent(node);
    // The children lie apart in memory: asking for all of them at once overlaps the misses that reading them
    // one after the other would wait for in turn.
    for (const auto& child : node.Children()) __builtin_prefetch(child.get());
    entry.children.reserve(node.ChildCount());
    // Placed as before, with its own size and pivot: an unstamped child that was drawn under it in the last
    // frame is placed as it was, and taken whole without being read further.
    bool steady = same && node.DrawnAt() <= _lastEpoch;
    // Children mostly keep their order: each is looked for from where the last one was found.
    size_t from = 0;
    auto lastOf = [&](uint64_t id) -> Entry* {
        size_t n = last ? last->children.size() : 0;
        for (size_t k = 0; k < n; ++k) {
            size_t at = (from + k) % n;
            if (last->children[at].id != id) continue;
            from = at + 1;
            return &last->children[at];
        }
        return nullptr;
    };
    for (const auto& child : node.Children()) {
        auto childBegin = static_cast<uint32_t>(_now.size());
        if (steady && child->ChangedAt() <= _lastEpoch) {
            if (Entry* kept = lastOf(child->Id())) {
                Carry(lastBegin + kept->offset, kept->count);
                entry.children.emplace_back(std::move(*kept)).offset = childBegin - begin;
                continue;
            }
        }
        std::optional<Context> childCtx = ChildContext(node, ctx, content, *child, *_space);
        if (!childCtx) continue;
        Entry* childLast = lastOf(child->Id());
        Entry walked = WalkNode(*child, *childCtx, childLast, childLast ? lastBegin + childLast->offset : 0);
        entry.children.emplace_back(std::move(walked)).offset = childBegin - begin;
    }
    entry.count = static_cast<uint32_t>(_now.size()) - begin;
    return entry;
}

void KeptCalls::Carry(uint32_t lastBegin, uint32_t count) {
    _now.insert(_now.end(), _last.begin() + lastBegin, _last.begin() + lastBegin + count);
    std::fill_n(_carried.begin() + lastBegin, count, 1);
}

void KeptCalls::BuildNode(const Node& node, const Context& ctx) {
    uint32_t i;
    if (_spare.empty()) {
        i = static_cast<uint32_t>(_pool.size());
        _pool.emplace_back();
    } else {
        i = _spare.back();
        _spare.pop_back();
    }
    Drawn& d = _pool[i];
    d.node = &node;
    d.ctx = ctx;
    if (!(*_build)(node, ctx, d)) node.DrawAgain();
    _now.push_back({i, static_cast<uint32_t>(d.ops.size()), d.ops.data(), node.Id(), ctx.order});
}

// Where drawing is checked, every kept node is compared with what a walk of the whole tree finds: a write that
// was not stamped would otherwise leave a stale picture behind.
void KeptCalls::Check(const Node& root) const {
#ifndef NDEBUG
    std::vector<std::pair<const Node*, Context>> expected;
    auto visit = [&](auto& self, const Node& node, const Context& ctx) -> void {
        if (ctx.alpha <= 0.f) return;
        if (Draws(node)) expected.emplace_back(&node, ctx);
        const Node* content = ScrollContent(node);
        for (const auto& child : node.Children())
            if (std::optional<Context> c = ChildContext(node, ctx, content, *child, *_space)) self(self, *child, *c);
    };
    if (root.ActiveInHierarchy()) visit(visit, root, RootContext(root));
    bool same = expected.size() == _now.size();
    for (size_t i = 0; same && i < expected.size(); ++i) {
        const Drawn& d = _pool[_now[i].drawn];
        const Node& n = *expected[i].first;
        same = d.node == &n && _now[i].nodeId == n.Id() && SameContext(d.ctx, expected[i].second);
        if (!same) Log::Error("drawing kept node \"{}\" stale", n.Name());
    }
    if (!same) {
        Log::Error("drawing kept {} nodes where the tree draws {}", _now.size(), expected.size());
        std::abort();
    }
#else
    (void)root;
#endif
}

}  // namespace pm::render
