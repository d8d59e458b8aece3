#include "engine/platform/SceneRenderer.h"

#include "engine/core/Log.h"
#include "engine/platform/DrawOps.h"
#include "engine/platform/DrawTarget.h"
#include "engine/platform/FaceBaking.h"
#include "engine/platform/ImagePlacement.h"
#include "engine/platform/KeptCalls.h"
#include "engine/platform/SceneCaches.h"
#include "engine/platform/TextRenderer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Node.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace pm {
using namespace render;
namespace {

// A face asked for in kFaceFrames frames, none of them this many frames after the last, is kept; a text
// raster, in kTextFrames: rasterising costs far more than drawing a near size scaled, and a tween slowing
// at its turn holds a size for two frames.
constexpr uint64_t kRequestMemory = 60;
constexpr int kFaceFrames = 2;
constexpr int kTextFrames = 3;
// Above this many screens' worth of pixels the least recently drawn entries go first: a few screens hold
// every face and text one view shows, and a phone's screen sets what it can afford.
constexpr size_t kFaceScreens = 4;
constexpr size_t kTextScreens = 2;
// Larger texts are rasterised at this size and scaled up.
constexpr int kMaxTextPixels = 512;
constexpr int kMaxFacePixels = 8192;

using Calls = std::vector<const DrawOp*>;

// When an entry was last asked for, and in how many frames lately.
struct Asked {
    uint64_t last;
    int frames;
};

// One image to draw: a frame (or a plain colour without one), its size, tint and fill.
struct ImageJob {
    const SpriteFrame* frame = nullptr;
    Rgba color;
    float alpha = 1.f;
    Vec2 size;
    Vec2 pivot;
    bool flipX = false, flipY = false;
    std::optional<FillMethod> fill{};  // set for a partial fill only
    float amount = 1.f;
    bool clockwise = true;
    bool grey = false;
    SliceBorder border{};
    float unitsPerPixel = 1.f;  // node units per source pixel, for the border
};

}  // namespace

class SceneRenderer::Impl {
public:
    Impl(DrawTarget& target, const std::filesystem::path& regular, const std::filesystem::path& bold)
        : _target(target), _text(regular, bold) {}

    const Damage& Render(const Node& worldRoot, const GameCamera& cam, const Node& uiRoot, const UICamera& ui,
                         Rgba clear, Target target) {
        ++_frame;
        _outW = _target.Width();
        _outH = _target.Height();
        size_t screenBytes = static_cast<size_t>(std::max(_outW, 1)) * static_cast<size_t>(std::max(_outH, 1)) * 4;
        _faces.SetBudget(kFaceScreens * screenBytes);
        _texts.SetBudget(kTextScreens * screenBytes);
        _lastEpoch = std::exchange(_epoch, Node::EndEpoch());
        _rebuild = _rebuild || _outW != _lastScreen.w || _outH != _lastScreen.h;
        _ops.clear();
        WalkTree(_worldCalls, worldRoot, {cam.WorldToScreenPoint({0, 0, 0}).XY(), cam.PixelsPerUnit(), false});
        WalkTree(_uiCalls, uiRoot, {ui.CanvasToScreenPoint({0, 0, 0}).XY(), ui.Scale(), true});
        _rebuild = false;

        SDL_Color background{ToByte(clear.r), ToByte(clear.g), ToByte(clear.b), ToByte(clear.a)};
        SDL_Rect screen{0, 0, _outW, _outH};
        bool sameTarget = _drawn && SameRect(screen, _lastScreen) && SameColor(background, _lastBackground);
        _damage = {};
        std::vector<SDL_Rect> rects;
        size_t head = 0;
        if (target == Target::Unknown || !sameTarget) {
            rects = {screen};
        } else {
            rects = ChangedRects(screen, head);
            if (!rects.empty() && target == Target::Discarded) rects = {screen};
        }
        if (!rects.empty()) {
            _damage.whole = rects.size() == 1 && SameRect(rects.front(), screen);
            if (!sameTarget || target != Target::Kept) {
                DropBase();
            } else {
                KeepBase(head, background, rects);
            }
            for (const SDL_Rect& r : rects) {
                DrawRegion(r, background);
                _damage.rects.push_back({r.x, r.y, r.w, r.h});
            }
            _target.SetClip(nullptr);
            _drawn = true;
            _lastScreen = screen;
            _lastBackground = background;
        }
        std::swap(_ops, _lastOps);
        _worldCalls.EndFrame();
        _uiCalls.EndFrame();
        for (Texture* t : _spent) t->ReleasePixels();
        _spent.clear();
        _sources.Sweep(_frame);
        _faces.Sweep(_frame);
        _texts.Sweep(_frame);
        if (_frame % kSweepFrames == 0) {
            std::erase_if(_faceRequests, [&](const auto& kv) { return kv.second.last + kRequestMemory < _frame; });
            std::erase_if(_textRequests, [&](const auto& kv) { return kv.second.last + kRequestMemory < _frame; });
        }
        _text.EndFrame();
        return _damage;
    }

    CacheStats Stats() const {
        return {_sources.Count(), _faces.Count(), _texts.Count(), _sources.Bytes() + _faces.Bytes() + _texts.Bytes()};
    }

    void SetSpriteFontResolver(SpriteFontResolver resolver) {
        _text.SetSpriteFontResolver(std::move(resolver));
        // Texts drawn before may hold sprites the new fonts draw differently.
        _texts.Clear();
        _rebuild = true;
    }

private:
    void WalkTree(KeptCalls& calls, const Node& root, const Space& space) {
        KeptCalls::Build build = [this, &space](const Node& node, const Context& ctx, Drawn& drawn) {
            _building = &drawn;
            _final = true;
            _clip = ctx.clip;
            DrawNode(node, ctx, space);
            _building = nullptr;
            return _final;
        };
        calls.Walk(root, space, _lastEpoch, _rebuild, build, _ops);
    }

    // Every pixel a changed call covered last frame or covers now. The two frames' calls are lined up in
    // order (a common subsequence, found with a short look-ahead, so that a particle born or gone shifts
    // nothing after it), and whatever is not lined up is changed; any pixel outside these rectangles is then
    // drawn by the same calls in the same order as before.
    std::vector<SDL_Rect> ChangedRects(const SDL_Rect& screen, size_t& head) const {
        constexpr size_t kLookAhead = 16;
        const auto& before = _lastOps;
        const auto& now = _ops;
        size_t n = before.size(), m = now.size();
        head = 0;
        // A kept call is the very call of the last frame.
        auto same = [](const DrawOp* a, const DrawOp* b) { return a == b || a->SameAs(*b); };
        while (head < n && head < m && same(before[head], now[head])) ++head;
        size_t tail = 0;
        while (tail < n - head && tail < m - head && same(before[n - 1 - tail], now[m - 1 - tail])) ++tail;
        std::vector<SDL_Rect> rects;
        auto add = [&](const DrawOp* op) {
            SDL_Rect r;
            if (SDL_IntersectRect(&op->bounds, &screen, &r)) rects.push_back(r);
        };
        // The first k in 1..kLookAhead with `ops[from + k]` the same as `op`, or 0.
        auto ahead = [&](const Calls& ops, size_t from, size_t end, const DrawOp* op) -> size_t {
            for (size_t k = 1; k <= kLookAhead && from + k < end; ++k)
                if (same(ops[from + k], op)) return k;
            return 0;
        };
        size_t i = head, j = head, endBefore = n - tail, endNow = m - tail;
        while (i < endBefore && j < endNow) {
            if (same(before[i], now[j])) {
                ++i;
                ++j;
                continue;
            }
            size_t gone = ahead(before, i, endBefore, now[j]), born = ahead(now, j, endNow, before[i]);
            if (gone != 0 && (born == 0 || gone <= born)) {
                for (size_t k = 0; k < gone; ++k) add(before[i++]);
            } else if (born != 0) {
                for (size_t k = 0; k < born; ++k) add(now[j++]);
            } else {
                // Changed in place: mostly a small move or a new frame over the same box, so one rectangle.
                SDL_Rect was, is;
                bool both = SDL_IntersectRect(&before[i]->bounds, &screen, &was) &&
                            SDL_IntersectRect(&now[j]->bounds, &screen, &is);
                if (both && SDL_HasIntersection(&was, &is)) {
                    SDL_UnionRect(&was, &is, &was);
                    rects.push_back(was);
                    ++i;
                    ++j;
                } else {
                    add(before[i++]);
                    add(now[j++]);
                }
            }
        }
        while (i < endBefore) add(before[i++]);
        while (j < endNow) add(now[j++]);
        return MergeRects(std::move(rects));
    }

    // Clears the region and draws every call that touches it, clipped to it.
    void DrawRegion(const SDL_Rect& region, SDL_Color background) {
        _target.SetClip(&region);
        size_t first = 0;
        if (_hasBase) {
            for (const SDL_Rect& part : Uncovered(region, Occluders(region, _baseCount))) _target.CopyBase(part);
            first = _baseCount;
        } else {
            _target.Fill(region, background, false);
        }
        SDL_Rect current = region;
        for (size_t i = first; i < _ops.size(); ++i) {
            const DrawOp& op = *_ops[i];
            SDL_Rect clip = region;
            if (!SDL_HasIntersection(&op.bounds, &region)) continue;
            if (op.clip && !SDL_IntersectRect(&*op.clip, &region, &clip)) continue;
            if (!SameRect(clip, current)) {
                _target.SetClip(&clip);
                current = clip;
            }
            Execute(op);
        }
    }

    // Where calls from `from` on copy opaque pixels over whatever lies under them in `region` (the middle of
    // a tile): the base layer need not be copied there.
    const std::vector<SDL_Rect>& Occluders(const SDL_Rect& region, size_t from) {
        constexpr int kSmallest = 16;
        _occluders.clear();
        for (size_t i = from; i < _ops.size(); ++i) {
            const DrawOp& op = *_ops[i];
            if (op.kind != DrawOp::Kind::Copy || !op.image) continue;
            const SDL_Rect& solid = op.image->SolidRect();
            if (solid.w < kSmallest || solid.h < kSmallest || op.src.w != op.dst.w || op.src.h != op.dst.h) continue;
            const SDL_Color& c = op.color;
            if (c.r != 255 || c.g != 255 || c.b != 255 || c.a != 255) continue;
            SDL_Rect placed{op.dst.x + solid.x - op.src.x, op.dst.y + solid.y - op.src.y, solid.w, solid.h};
            SDL_Rect drawn, inRegion;
            if (!SDL_IntersectRect(&placed, &op.dst, &drawn) || !SDL_IntersectRect(&drawn, &region, &inRegion)) continue;
            SDL_Rect r = inRegion;
            if (op.clip && !SDL_IntersectRect(&inRegion, &*op.clip, &r)) continue;
            if (r.w >= kSmallest && r.h >= kSmallest) _occluders.push_back(r);
        }
        return _occluders;
    }

    // The base layer: the calls under everything that has changed lately, drawn once into a picture of the
    // part of the screen the changes of the last frames fell in, so that redrawing a region starts from a copy
    // of it rather than from all of them (the backdrop, the board and its cells under a pulsing hint). It stays
    // right while the frame's unchanged head covers those calls; it is made once the changes of ten frames in
    // a row have begun at or above them, made again at once over the head when a change begins inside it, grown
    // over the whole screen when a change falls outside it, and made again smaller when the recent changes
    // cover far less of it (the settling after a move).
    void KeepBase(size_t head, SDL_Color background, const std::vector<SDL_Rect>& rects) {
        constexpr size_t kFewestBaseCalls = 2;
        constexpr int64_t kShrinkRatio = 4;
        SDL_Rect changed = rects.front();
        for (const SDL_Rect& r : rects) SDL_UnionRect(&changed, &r, &changed);
        if (_hasBase && head < _baseCount) {
            SDL_Rect area = _baseArea;
            DropBase();
            // The calls above this change still stand: keep those at once, rather than draw every call under
            // the changes of the next ten frames (a tile leaving the board drops the base just as a move begins).
            if (head >= kFewestBaseCalls) {
                SDL_UnionRect(&area, &changed, &area);
                DrawBase(head, background, area);
            }
        }
        size_t slot = _recentCount++ % _recentHeads.size();
        _recentHeads[slot] = head;
        _recentAreas[slot] = changed;
        size_t known = std::min(_recentCount, _recentHeads.size());
        SDL_Rect recent = changed;
        for (size_t i = 0; i < known; ++i) SDL_UnionRect(&recent, &_recentAreas[i], &recent);
        if (_hasBase) {
            SDL_Rect inside;
            if (!SDL_IntersectRect(&changed, &_baseArea, &inside) || !SameRect(inside, changed)) {
                // Grown over the whole screen at once: changes spreading frame by frame over the board (a
                // move) would otherwise make it again on most of those frames.
                DrawBase(_baseCount, background, {0, 0, _outW, _outH});
            } else if (known == _recentHeads.size() && Area(recent) * kShrinkRatio < Area(_baseArea)) {
                DrawBase(_baseCount, background, recent);
            }
            return;
        }
        if (known < _recentHeads.size()) return;
        size_t depth = *std::min_element(_recentHeads.begin(), _recentHeads.end());
        if (depth >= kFewestBaseCalls) DrawBase(depth, background, recent);
    }

    // Draws the first `depth` calls into the base layer over the recent changes' area.
    void DrawBase(size_t depth, SDL_Color background, const SDL_Rect& area) {
        _hasBase = _target.BeginBase(area);
        if (!_hasBase) return;
        _target.SetClip(nullptr);
        _target.Fill(area, background, false);
        std::optional<SDL_Rect> clip;
        for (size_t i = 0; i < depth; ++i) {
            const DrawOp& op = *_ops[i];
            if (!SameClip(op.clip, clip)) {
                clip = op.clip;
                _target.SetClip(clip ? &*clip : nullptr);
            }
            Execute(op);
        }
        _target.SetClip(nullptr);
        _target.EndBase();
        _baseCount = depth;
        _baseArea = area;
    }

    void DropBase() {
        _hasBase = false;
        _baseCount = 0;
        _recentCount = 0;
    }

    void Execute(const DrawOp& op) {
        switch (op.kind) {
            case DrawOp::Kind::Fill:
                _target.Fill(op.dst, op.color, true);
                break;
            case DrawOp::Kind::Copy:
                _target.Copy(*op.image, op.src, op.dst, op.color, !(op.image->Opaque() && op.color.a == 255));
                break;
            case DrawOp::Kind::CopyEx:
                _target.CopyEx(*op.image, op.src, op.dstF, op.angle, op.center, static_cast<SDL_RendererFlip>(op.flip),
                               op.color);
                break;
            case DrawOp::Kind::Geometry:
                _target.Geometry(op.image, op.vertices.data(), static_cast<int>(op.vertices.size()), op.indices.data(),
                                 static_cast<int>(op.indices.size()));
                break;
        }
    }

    void Emit(DrawOp op, const Tex& from) {
        SDL_Rect bounds = OpBounds(op);
        if (_clip && !SDL_IntersectRect(&bounds, &*_clip, &bounds)) return;
        if (bounds.w <= 0 || bounds.h <= 0) return;
        op.bounds = bounds;
        op.clip = _clip;
        op.image = from.image.get();
        op.content = from.serial;
        Drawn& d = *_building;
        d.images.at(d.ops.size()) = from.image;
        d.ops.push_back(std::move(op));
    }

    void DrawNode(const Node& node, const Context& ctx, const Space& space) {
        Placement p = Place(ctx.world, space);
        if (const Sprite* s = node.GetSprite()) {
            ImageJob job{.frame = &s->Frame(),
                         .color = s->Color(),
                         .alpha = ctx.alpha,
                         .size = DrawSize(s->Size(), node, s->Frame(), space.ui),
                         .pivot = space.ui ? node.Pivot() : s->Frame().pivot};
            job.flipX = s->FlipX();
            job.flipY = s->FlipY();
            job.grey = s->Grey();
            job.border = s->Border();
            if (!space.ui && s->Frame().pixelsPerUnit > 0) job.unitsPerPixel = 1.f / s->Frame().pixelsPerUnit;
            DrawImage(job, p);
        }
        if (const FilledImage* f = node.GetFilledImage()) {
            ImageJob job{.frame = &f->Frame(),
                         .color = f->Color(),
                         .alpha = ctx.alpha,
                         .size = DrawSize(f->Size(), node, f->Frame(), space.ui),
                         .pivot = space.ui ? node.Pivot() : f->Frame().pivot};
            job.amount = std::clamp(f->FillAmount(), 0.f, 1.f);
            if (job.amount < 1.f) job.fill = f->Method();
            job.clockwise = f->Clockwise();
            job.grey = f->Grey();
            DrawImage(job, p);
        }
        if (const Text* t = node.GetText()) DrawText(node, *t, p, ctx.alpha);
    }

    bool OnScreen(const Placement& p, float left, float top, float w, float h) const {
        if (p.Straight()) {
            float x = p.origin.x + left, y = p.origin.y + top;
            return x < _outW && y < _outH && x + w > 0 && y + h > 0;
        }
        Vec2 c = p.ToScreen({left + w / 2, top + h / 2});
        float r = std::hypot(w, h) / 2;
        return c.x - r < _outW && c.y - r < _outH && c.x + r > 0 && c.y + r > 0;
    }

    void DrawImage(const ImageJob& job, const Placement& place) {
        float sx = place.sx * (job.flipX ? -1.f : 1.f), sy = place.sy * (job.flipY ? -1.f : 1.f);
        long fwl = std::lround(std::abs(sx) * job.size.x), fhl = std::lround(std::abs(sy) * job.size.y);
        if (fwl <= 0 || fhl <= 0 || fwl > kMaxFacePixels || fhl > kMaxFacePixels) return;
        int fw = static_cast<int>(fwl), fh = static_cast<int>(fhl);
        uint8_t alpha = ToByte(job.color.a * job.alpha);
        if (alpha == 0 || (job.fill && job.amount <= 0.f)) return;
        float u0 = -job.pivot.x * job.size.x, u1 = (1 - job.pivot.x) * job.size.x;
        float v0 = -job.pivot.y * job.size.y, v1 = (1 - job.pivot.y) * job.size.y;
        // The face's top-left corner relative to the origin, before rotation.
        float left = sx >= 0 ? sx * u0 : sx * u1;
        float top = sy >= 0 ? -sy * v1 : -sy * v0;
        if (!OnScreen(place, left, top, static_cast<float>(fw), static_cast<float>(fh))) return;
        bool flipH = sx < 0, flipV = sy < 0;

        Sampler sampler{{}, {0, 0, fw, fh}, false, flipH, flipV, 1, 1};
        if (job.frame && *job.frame) {
            Texture& source = *job.frame->texture;
            RectI r = FrameRect(*job.frame);
            if (r.w == 0 || r.h == 0) return;
            // Only a grey face holds its colour, which the greying follows; any other face is modulated as it is
            // drawn, so pictures in many colours (particles) share their faces.
            uint32_t tint = job.grey ? PackRgba({job.color.r, job.color.g, job.color.b, 1}) : kNoTint;
            FaceKey key{source.Id(), r, fw, fh, flipH, flipV, tint, job.grey};
            if (!job.border.IsZero())
                SliceFace(key, job.border, job.unitsPerPixel * std::abs(sx), job.unitsPerPixel * std::abs(sy));
            if (Tex face = SameAsSource(key) ? Tex{} : Face(key, source)) {
                sampler = {face, {0, 0, fw, fh}, true, flipH, flipV, fw, fh};
            } else if (Tex tex = Source(source)) {
                sampler = {tex, {r.x, r.y, r.w, r.h}, false, flipH, flipV, source.Width(), source.Height()};
            } else {
                return;
            }
        }
        // No face holds its opacity: a fading picture keeps one face.
        Rgba shade = job.grey ? Desaturated(job.color) : job.color;
        SDL_Color color{ToByte(shade.r), ToByte(shade.g), ToByte(shade.b), alpha};
        if (sampler.baked && job.grey) color = {255, 255, 255, alpha};

        if (job.fill == FillMethod::Radial360) {
            DrawRadial(job, place, sampler, color, left, top, fw, fh);
            return;
        }
        // The visible part as fractions of the unflipped image, x right and y down.
        float fx0 = 0, fx1 = 1, fy0 = 0, fy1 = 1;
        if (job.fill == FillMethod::Horizontal) fx1 = job.amount;
        if (job.fill == FillMethod::Vertical) fy0 = 1 - job.amount;
        // The same part in face pixels, which are in screen orientation.
        int x0 = static_cast<int>(std::lround(fw * (flipH ? 1 - fx1 : fx0)));
        int x1 = static_cast<int>(std::lround(fw * (flipH ? 1 - fx0 : fx1)));
        int y0 = static_cast<int>(std::lround(fh * (flipV ? 1 - fy1 : fy0)));
        int y1 = static_cast<int>(std::lround(fh * (flipV ? 1 - fy0 : fy1)));
        if (x1 <= x0 || y1 <= y0) return;

        SDL_Rect src{x0, y0, x1 - x0, y1 - y0};
        if (sampler.tex && !sampler.baked) {
            const SDL_Rect& f = sampler.full;
            int sx0 = static_cast<int>(std::lround(f.w * fx0)), sx1 = static_cast<int>(std::lround(f.w * fx1));
            int sy0 = static_cast<int>(std::lround(f.h * fy0)), sy1 = static_cast<int>(std::lround(f.h * fy1));
            src = {f.x + sx0, f.y + sy0, std::max(1, sx1 - sx0), std::max(1, sy1 - sy0)};
        }
        int flip = sampler.baked ? SDL_FLIP_NONE : (flipH ? SDL_FLIP_HORIZONTAL : 0) | (flipV ? SDL_FLIP_VERTICAL : 0);

        DrawOp op;
        op.color = color;
        op.src = src;
        if (place.Straight()) {
            int l = static_cast<int>(std::lround(place.origin.x + left));
            int t = static_cast<int>(std::lround(place.origin.y + top));
            op.dst = {l + x0, t + y0, x1 - x0, y1 - y0};
            if (!sampler.tex) {
                op.kind = DrawOp::Kind::Fill;
            } else if (flip == SDL_FLIP_NONE) {
                op.kind = DrawOp::Kind::Copy;
            } else {
                op.kind = DrawOp::Kind::CopyEx;
                op.dstF = {static_cast<float>(op.dst.x), static_cast<float>(op.dst.y), static_cast<float>(op.dst.w),
                           static_cast<float>(op.dst.h)};
                op.center = {op.dstF.w / 2, op.dstF.h / 2};
                op.flip = flip;
            }
            Emit(std::move(op), sampler.tex);
            return;
        }
        SDL_FRect dst{place.origin.x + left + x0, place.origin.y + top + y0, static_cast<float>(x1 - x0),
                      static_cast<float>(y1 - y0)};
        if (!sampler.tex) {
            Vec2 corners[4] = {
                {dst.x, dst.y}, {dst.x + dst.w, dst.y}, {dst.x + dst.w, dst.y + dst.h}, {dst.x, dst.y + dst.h}};
            op.kind = DrawOp::Kind::Geometry;
            for (Vec2 corner : corners)
                op.vertices.push_back({ToPoint(place.ToScreen(corner - place.origin)), color, {0, 0}});
            op.indices = {0, 1, 2, 0, 2, 3};
            Emit(std::move(op), sampler.tex);
            return;
        }
        op.kind = DrawOp::Kind::CopyEx;
        op.dstF = dst;
        op.angle = place.angle;
        op.center = {place.origin.x - dst.x, place.origin.y - dst.y};
        op.flip = flip;
        Emit(std::move(op), sampler.tex);
    }

    // Where a drawn image's pixels come from: a face (flips baked in), the uploaded source, or nothing.
    struct Sampler {
        Tex tex;
        SDL_Rect full;  // the whole image inside the texture
        bool baked;
        bool flipH, flipV;
        int textureW, textureH;
    };

    static SDL_FPoint ToPoint(Vec2 v) { return {v.x, v.y}; }

    // A pie starting at the top: a fan from the centre through the rectangle's corners it passes.
    void DrawRadial(const ImageJob& job, const Placement& place, const Sampler& sampler, SDL_Color color, float left,
                    float top, int fw, int fh) {
        float end = job.amount * 360.f;
        std::vector<float> angles{0.f};
        for (float corner : {45.f, 135.f, 225.f, 315.f})
            if (corner < end) angles.push_back(corner);
        angles.push_back(end);
        // Image fractions (x right, y down) to a vertex.
        auto vertex = [&](float fx, float fy) {
            float px = fw * (sampler.flipH ? 1 - fx : fx), py = fh * (sampler.flipV ? 1 - fy : fy);
            SDL_Vertex v{ToPoint(place.ToScreen({left + px, top + py})), color, {0, 0}};
            if (sampler.tex && sampler.baked) {
                v.tex_coord = {px / fw, py / fh};
            } else if (sampler.tex) {
                v.tex_coord = {(sampler.full.x + fx * sampler.full.w) / sampler.textureW,
                               (sampler.full.y + fy * sampler.full.h) / sampler.textureH};
            }
            return v;
        };
        DrawOp op;
        op.kind = DrawOp::Kind::Geometry;
        op.color = color;
        op.vertices.push_back(vertex(0.5f, 0.5f));
        for (float a : angles) {
            float r = a * kPi / 180.f;
            float dx = std::sin(r) * (job.clockwise ? 1.f : -1.f), dy = -std::cos(r);
            float t = 0.5f / std::max(std::abs(dx), std::abs(dy));
            op.vertices.push_back(vertex(0.5f + dx * t, 0.5f + dy * t));
        }
        for (int i = 1; i + 1 < static_cast<int>(op.vertices.size()); ++i) op.indices.insert(op.indices.end(), {0, i, i + 1});
        Emit(std::move(op), sampler.tex);
    }

    void DrawText(const Node& node, const Text& t, const Placement& place, float nodeAlpha) {
        if (t.String().empty()) return;
        float ax = std::abs(place.sx), ay = std::abs(place.sy);
        long exact = std::lround(t.FontSize() * ay);
        if (exact < 1 || ax <= 0.f) return;
        uint8_t alpha = ToByte(t.Color().a * nodeAlpha);
        if (alpha == 0) return;
        int px = static_cast<int>(std::min<long>(exact, kMaxTextPixels));
        float scaleY = static_cast<float>(exact) / static_cast<float>(px);
        float scaleX = scaleY * ax / ay;
        int outline = 0;
        if (t.Outline() > 0) outline = std::max(1, static_cast<int>(std::lround(t.Outline() * ay / scaleY)));

        TextKey key{t.String(), px,        PackRgba({t.Color().r, t.Color().g, t.Color().b, 1}),
                    t.Bold(),   outline,   PackRgba(t.OutlineColor()),
                    t.Align(),  t.Grey()};
        Tex texture = TextTexture(key, t.Outline() * ay / scaleY / static_cast<float>(px));
        if (!texture) return;
        if (key.pixelSize != px) {
            scaleY = static_cast<float>(exact) / static_cast<float>(key.pixelSize);
            scaleX = scaleY * ax / ay;
        }
        int tw = texture.image->Width(), th = texture.image->Height();

        // The anchor inside the node's rectangle (just the node's position when it has no size).
        Vec2 pivot = node.Pivot(), size = node.Size();
        float lx = (0.5f - pivot.x) * size.x;
        if (t.Align() == TextAlign::Left) lx = -pivot.x * size.x;
        if (t.Align() == TextAlign::Right) lx = (1 - pivot.x) * size.x;
        float ly = (0.5f - pivot.y) * size.y;
        Vec2 anchor = place.ToScreen({place.sx * lx, -place.sy * ly});

        float w = tw * scaleX, h = th * scaleY;
        float left = t.Align() == TextAlign::Left ? 0.f : t.Align() == TextAlign::Center ? -w / 2 : -w;
        bool flipH = place.sx < 0, flipV = place.sy < 0;
        if (flipH) left = -left - w;
        float top = -h / 2;
        Placement at{anchor, place.angle, place.sx, place.sy};
        if (!OnScreen(at, left, top, w, h)) return;

        DrawOp op;
        op.color = {255, 255, 255, alpha};
        op.src = {0, 0, tw, th};
        bool oneToOne = std::abs(scaleX - 1.f) < 1e-3f && std::abs(scaleY - 1.f) < 1e-3f;
        if (place.Straight() && oneToOne && !flipH && !flipV) {
            op.kind = DrawOp::Kind::Copy;
            op.dst = {static_cast<int>(std::lround(anchor.x + left)), static_cast<int>(std::lround(anchor.y + top)),
                      tw, th};
            Emit(std::move(op), texture);
            return;
        }
        op.kind = DrawOp::Kind::CopyEx;
        op.dstF = {anchor.x + left, anchor.y + top, w, h};
        op.center = {-left, -top};
        op.angle = place.angle;
        op.flip = (flipH ? SDL_FLIP_HORIZONTAL : 0) | (flipV ? SDL_FLIP_VERTICAL : 0);
        Emit(std::move(op), texture);
    }

    OwnedTex Upload(SDL_Surface* surface) { return {_target.Upload(surface), ++_serial}; }

    // Held by this frame's call only: its node is drawn again in the next frame.
    Tex Transient(OwnedTex t) {
        _final = false;
        return t.Get();
    }

    // Where the target bakes faces from its copies, the uploaded copy is the only one kept: the decoded
    // pixels go at the end of the frame, whoever decoded them. Elsewhere they stay for baking faces (hidden
    // pictures still leave memory through the asset loader's sweep).
    Tex Source(Texture& source) {
        if (Tex t = _sources.Find(source.Id(), _frame)) {
            if (source.Decoded()) Spend(source);
            return t;
        }
        OwnedTex t = Upload(source.Surface());
        Spend(source);
        if (!t.image) {
            _final = false;
            if (_failedUploads.insert(source.Id()).second)
                Log::Error("cannot upload texture {}: {}", source.Key(), SDL_GetError());
            return {};
        }
        return _sources.Insert(source.Id(), std::move(t), _frame);
    }

    // From the uploaded copy where the target bakes faces itself, else from the decoded pixels.
    OwnedTex BakeFace(const FaceKey& key, Texture& source) {
        if (_target.BakesFaces()) {
            if (Tex uploaded = Source(source))
                if (std::unique_ptr<TargetImage> face = _target.BakeFace(*uploaded.image, RecipeOf(key)))
                    return {std::move(face), ++_serial};
        }
        Spend(source);
        SurfacePtr pixels = ScaleFace(source.Surface(), key);
        return pixels ? Upload(pixels.get()) : OwnedTex{};
    }

    void Spend(Texture& source) {
        if (_target.BakesFaces()) _spent.push_back(&source);
    }

    // A face drawn at the frame's own size, unflipped and untinted, would be a copy of the source's pixels.
    static bool SameAsSource(const FaceKey& key) {
        return key.w == key.rect.w && key.h == key.rect.h && !key.flipX && !key.flipY && key.tint == kNoTint &&
               !key.grey && key.border.IsZero();
    }

    // The cached face, or a new one when the same face was asked for within the last second (Settled). A
    // face that keeps changing size (a one-off tween) is not kept: it draws scaled and modulated from the
    // source, unless grey or sliced, which only a face can show: those get a face for this draw only.
    Tex Face(const FaceKey& key, Texture& source) {
        if (Tex t = _faces.Find(key, _frame)) return t;
        bool settled = Settled(_faceRequests, key, kFaceFrames);
        // Drawn from the source meanwhile, until the face is kept.
        _final = _final && settled;
        if (!settled && !key.grey && key.border.IsZero()) return {};
        OwnedTex t = BakeFace(key, source);
        if (!t.image) {
            _final = false;
            return {};
        }
        return settled ? _faces.Insert(key, std::move(t), _frame) : Transient(std::move(t));
    }

    // Whether the same entry was asked for in `frames` frames lately, and so is worth keeping: a still image,
    // or a looping animation (a pulse) that comes back to the same sizes. Asked twice in one frame counts
    // once: tiles popping in together pass through each size of their tween only once.
    template <class Requests, class Key>
    bool Settled(Requests& requests, const Key& key, int frames) {
        auto [it, first] = requests.try_emplace(key, Asked{_frame, 1});
        Asked& asked = it->second;
        if (first || asked.last == _frame) return false;
        if (asked.last + kRequestMemory < _frame) asked.frames = 0;
        asked.last = _frame;
        if (++asked.frames < frames) return false;
        requests.erase(it);
        return true;
    }

    // The text's raster. A size asked for only once lately (a one-off scale tween passing through it) is not
    // rasterised while the same text is at hand at a size near it: that one is drawn scaled, and `key` then
    // names it. `outlinePerPixel` is the outline's width per pixel of text size.
    Tex TextTexture(TextKey& key, float outlinePerPixel) {
        if (Tex t = _texts.Find(key, _frame)) return t;
        if (!Settled(_textRequests, key, kTextFrames)) {
            if (Tex near = NearbyText(key, outlinePerPixel)) {
                _final = false;
                return near;
            }
        }
        Tex t = RenderText(key);
        _final = _final && t;
        return t;
    }

    // The cached raster of the same text nearest in size, within a quarter of it, with `key` changed to name it.
    Tex NearbyText(TextKey& key, float outlinePerPixel) {
        TextKey other = key;
        int reach = std::max(2, key.pixelSize / 4);
        for (int d = 1; d <= reach; ++d) {
            // Larger first: shrinking a raster keeps its edges sharper than enlarging one.
            for (int size : {key.pixelSize + d, key.pixelSize - d}) {
                if (size < 1 || size > kMaxTextPixels) continue;
                other.pixelSize = size;
                // The outline that size was drawn with, give or take the rounding of its width.
                int outline = key.outline > 0 ? std::max(1, static_cast<int>(std::lround(outlinePerPixel * size))) : 0;
                for (int o : {outline, outline - 1, outline + 1}) {
                    if (o < 0 || (o > 0) != (key.outline > 0)) continue;
                    other.outline = o;
                    if (Tex t = _texts.Find(other, _frame)) {
                        key = std::move(other);
                        return t;
                    }
                }
            }
        }
        return {};
    }

    Tex RenderText(const TextKey& key) {
        TextStyle style;
        style.pixelSize = key.pixelSize;
        style.color = Rgba::FromBytes(key.rgb >> 24, (key.rgb >> 16) & 0xff, (key.rgb >> 8) & 0xff);
        style.bold = key.bold;
        style.outline = key.outline;
        style.outlineColor = Rgba::FromBytes(key.outlineColor >> 24, (key.outlineColor >> 16) & 0xff,
                                             (key.outlineColor >> 8) & 0xff, key.outlineColor & 0xff);
        style.align = key.align;
        SurfacePtr pixels = _text.Render(key.text, style);
        if (pixels && key.grey) Desaturate(pixels.get());
        OwnedTex t = pixels ? Upload(pixels.get()) : OwnedTex{};
        return t.image ? _texts.Insert(key, std::move(t), _frame) : Tex{};
    }

    DrawTarget& _target;
    TextRenderer _text;
    TextureCache<uint64_t> _sources{SIZE_MAX};
    TextureCache<FaceKey, FaceKeyHash> _faces{SIZE_MAX};
    TextureCache<TextKey, TextKeyHash> _texts{SIZE_MAX};
    std::unordered_map<FaceKey, Asked, FaceKeyHash> _faceRequests;
    std::unordered_map<TextKey, Asked, TextKeyHash> _textRequests;
    std::unordered_set<uint64_t> _failedUploads;
    KeptCalls _worldCalls, _uiCalls;
    Drawn* _building = nullptr;     // the node whose calls are being made
    bool _final = true;             // whether they are made from kept images only
    std::optional<SDL_Rect> _clip;  // of the node being turned into calls
    uint64_t _epoch = 0, _lastEpoch = 0;  // the scene epochs this frame and the last one ended
    bool _rebuild = false;                // every tree is walked whole this frame
    Calls _ops, _lastOps;  // this frame's calls in drawing order, and the last frame's
    std::vector<SDL_Rect> _occluders;
    std::vector<Texture*> _spent;  // pictures drawn this frame whose decoded pixels can go
    uint64_t _serial = 0;
    Damage _damage;
    bool _hasBase = false;  // the target's base layer holds the first _baseCount calls of the frame
    size_t _baseCount = 0;
    SDL_Rect _baseArea{};  // the part of the screen it holds
    std::array<size_t, 10> _recentHeads{};  // unchanged leading calls of the last frames since the base was dropped
    std::array<SDL_Rect, 10> _recentAreas{};  // the bounds of what each of those frames changed
    size_t _recentCount = 0;
    bool _drawn = false;
    SDL_Rect _lastScreen{};
    SDL_Color _lastBackground{};
    uint64_t _frame = 0;
    int _outW = 0, _outH = 0;
};

SceneRenderer::SceneRenderer(DrawTarget& target, const std::filesystem::path& regularFont,
                             const std::filesystem::path& boldFont)
    : _impl(std::make_unique<Impl>(target, regularFont, boldFont)) {}

SceneRenderer::~SceneRenderer() = default;

const SceneRenderer::Damage& SceneRenderer::Render(const Node& worldRoot, const GameCamera& cam, const Node& uiRoot,
                                                   const UICamera& ui, Rgba clearColor, Target target) {
    return _impl->Render(worldRoot, cam, uiRoot, ui, clearColor, target);
}

SceneRenderer::CacheStats SceneRenderer::Stats() const { return _impl->Stats(); }

void SceneRenderer::SetSpriteFontResolver(SpriteFontResolver resolver) {
    _impl->SetSpriteFontResolver(std::move(resolver));
}

}  // namespace pm
