#include "engine/platform/DrawOps.h"

#include "engine/platform/ImagePlacement.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace pm::render {
namespace {

bool SameFRect(const SDL_FRect& a, const SDL_FRect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
bool SameVertex(const SDL_Vertex& a, const SDL_Vertex& b) {
    return a.position.x == b.position.x && a.position.y == b.position.y && SameColor(a.color, b.color) &&
           a.tex_coord.x == b.tex_coord.x && a.tex_coord.y == b.tex_coord.y;
}

SDL_Rect OutsideOf(float left, float top, float right, float bottom) {
    constexpr int kMargin = 2;
    int l = static_cast<int>(std::floor(left)) - kMargin, t = static_cast<int>(std::floor(top)) - kMargin;
    int r = static_cast<int>(std::ceil(right)) + kMargin, b = static_cast<int>(std::ceil(bottom)) + kMargin;
    return {l, t, r - l, b - t};
}

SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect u;
    SDL_UnionRect(&a, &b, &u);
    return u;
}

}  // namespace

bool SameClip(const std::optional<SDL_Rect>& a, const std::optional<SDL_Rect>& b) {
    if (!a || !b) return !a && !b;
    return a->x == b->x && a->y == b->y && a->w == b->w && a->h == b->h;
}

bool SameRect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
bool SameColor(SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

bool DrawOp::SameAs(const DrawOp& o) const {
    if (kind != o.kind || content != o.content || !SameColor(color, o.color) || !SameClip(clip, o.clip))
        return false;
    switch (kind) {
        case Kind::Fill:
            return SameRect(dst, o.dst);
        case Kind::Copy:
            return SameRect(src, o.src) && SameRect(dst, o.dst);
        case Kind::CopyEx:
            return SameRect(src, o.src) && SameFRect(dstF, o.dstF) && angle == o.angle &&
                   center.x == o.center.x && center.y == o.center.y && flip == o.flip;
        case Kind::Geometry:
            return indices == o.indices &&
                   std::equal(vertices.begin(), vertices.end(), o.vertices.begin(), o.vertices.end(), SameVertex);
    }
    return false;
}

SDL_Rect OpBounds(const DrawOp& op) {
    switch (op.kind) {
        case DrawOp::Kind::Fill:
        case DrawOp::Kind::Copy:
            return op.dst;
        case DrawOp::Kind::CopyEx: {
            const SDL_FRect& d = op.dstF;
            if (op.angle == 0) return OutsideOf(d.x, d.y, d.x + d.w, d.y + d.h);
            float cx = d.x + op.center.x, cy = d.y + op.center.y;
            float r = static_cast<float>(op.angle) * kPi / 180.f, c = std::cos(r), sn = std::sin(r);
            float left = INFINITY, right = -INFINITY, top = INFINITY, bottom = -INFINITY;
            for (Vec2 p : {Vec2{d.x, d.y}, Vec2{d.x + d.w, d.y}, Vec2{d.x, d.y + d.h}, Vec2{d.x + d.w, d.y + d.h}}) {
                float x = cx + (p.x - cx) * c - (p.y - cy) * sn, y = cy + (p.x - cx) * sn + (p.y - cy) * c;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
            return OutsideOf(left, top, right, bottom);
        }
        case DrawOp::Kind::Geometry: {
            float left = INFINITY, right = -INFINITY, top = INFINITY, bottom = -INFINITY;
            for (const SDL_Vertex& v : op.vertices) {
                left = std::min(left, v.position.x);
                right = std::max(right, v.position.x);
                top = std::min(top, v.position.y);
                bottom = std::max(bottom, v.position.y);
            }
            return op.vertices.empty() ? SDL_Rect{0, 0, 0, 0} : OutsideOf(left, top, right, bottom);
        }
    }
    return {0, 0, 0, 0};
}

int64_t Area(const SDL_Rect& r) { return int64_t{r.w} * r.h; }

std::vector<SDL_Rect> Uncovered(const SDL_Rect& area, const std::vector<SDL_Rect>& holes) {
    std::vector<SDL_Rect> inside;
    for (const SDL_Rect& h : holes) {
        SDL_Rect r;
        if (SDL_IntersectRect(&h, &area, &r)) inside.push_back(r);
    }
    if (inside.empty()) return {area};
    // Bands between the holes' top and bottom edges, in each of which the same holes cut the same spans.
    std::vector<int> edges{area.y, area.y + area.h};
    for (const SDL_Rect& r : inside) edges.insert(edges.end(), {r.y, r.y + r.h});
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<SDL_Rect> out;
    std::vector<std::pair<int, int>> cut;
    for (size_t b = 0; b + 1 < edges.size(); ++b) {
        int y0 = edges[b], y1 = edges[b + 1];
        cut.clear();
        for (const SDL_Rect& r : inside)
            if (r.y <= y0 && r.y + r.h >= y1) cut.emplace_back(r.x, r.x + r.w);
        std::sort(cut.begin(), cut.end());
        int x = area.x;
        for (auto [from, to] : cut) {
            if (from > x) out.push_back({x, y0, from - x, y1 - y0});
            x = std::max(x, to);
        }
        if (x < area.x + area.w) out.push_back({x, y0, area.x + area.w - x, y1 - y0});
    }
    return out;
}

std::vector<SDL_Rect> MergeRects(std::vector<SDL_Rect> rects) {
    constexpr size_t kMaxRects = 8;
    // Past this many after the first joins, one box over them all (a table of wastes between every two).
    constexpr size_t kMaxJoinedPairByPair = 256;
    // Pixels the joint box of two rectangles holds beyond them.
    auto waste = [](const SDL_Rect& a, const SDL_Rect& b) {
        SDL_Rect shared;
        int64_t both = SDL_IntersectRect(&a, &b, &shared) ? Area(shared) : 0;
        return Area(Union(a, b)) - (Area(a) + Area(b) - both);
    };
    auto join = [](const SDL_Rect& a, const SDL_Rect& b) {
        return SDL_HasIntersection(&a, &b) || Area(Union(a, b)) <= (Area(a) + Area(b)) * 5 / 4;
    };
    // Each rectangle takes in the later ones it should join, and looks at them again once it has grown;
    // a pass that joined any is followed by another, for the earlier ones a grown rectangle now reaches.
    auto settle = [&] {
        bool merged = true;
        while (merged) {
            merged = false;
            for (size_t i = 0; i < rects.size(); ++i) {
                for (size_t j = i + 1; j < rects.size();) {
                    if (!join(rects[i], rects[j])) {
                        ++j;
                        continue;
                    }
                    rects[i] = Union(rects[i], rects[j]);
                    rects[j] = rects.back();
                    rects.pop_back();
                    merged = true;
                    j = i + 1;
                }
            }
        }
    };
    settle();
    if (rects.size() <= kMaxRects) return rects;
    if (rects.size() > kMaxJoinedPairByPair) {
        SDL_Rect all = rects.front();
        for (const SDL_Rect& r : rects) all = Union(all, r);
        return {all};
    }
    // Too many to present one by one: join the pair that wastes least, one pair at a time, so that changes
    // far apart (particles over the board, a counter in the top bar) are not drawn as one box around them all.
    // Only the grown box changes, so only its row of the table of wastes is worked out again.
    size_t n = rects.size(), alive = n;
    std::vector<int64_t> wastes(n * n, 0);
    std::vector<bool> gone(n, false);
    auto refresh = [&](size_t k) {
        for (size_t j = 0; j < n; ++j)
            if (j != k && !gone[j]) wastes[std::min(j, k) * n + std::max(j, k)] = waste(rects[k], rects[j]);
    };
    auto absorb = [&](size_t into, size_t from) {
        rects[into] = Union(rects[into], rects[from]);
        gone[from] = true;
        --alive;
    };
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j) wastes[i * n + j] = waste(rects[i], rects[j]);
    while (alive > kMaxRects) {
        size_t bi = n, bj = n;
        for (size_t i = 0; i < n; ++i) {
            if (gone[i]) continue;
            for (size_t j = i + 1; j < n; ++j)
                if (!gone[j] && (bi == n || wastes[i * n + j] < wastes[bi * n + bj])) bi = i, bj = j;
        }
        absorb(bi, bj);
        // The grown box may now overlap or nearly meet others: it takes them in as the first joins did.
        for (bool grew = true; grew;) {
            grew = false;
            for (size_t j = 0; j < n; ++j) {
                if (j == bi || gone[j] || !join(rects[bi], rects[j])) continue;
                absorb(bi, j);
                grew = true;
            }
        }
        refresh(bi);
    }
    std::vector<SDL_Rect> kept;
    for (size_t k = 0; k < n; ++k)
        if (!gone[k]) kept.push_back(rects[k]);
    return kept;
}

}  // namespace pm::render
