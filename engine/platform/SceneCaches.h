#pragma once
// What SceneRenderer keeps between frames: uploaded images by key (sources, faces, texts), each released
// once it has not been drawn for a while or when its cache is over budget.
#include "engine/core/Math.h"
#include "engine/platform/DrawTarget.h"
#include "engine/platform/TextRenderer.h"
#include "engine/scene/Node.h"
#include "engine/scene/Texture.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

namespace pm::render {

// Cache entries not drawn in this many frames are released; small ones drawn in more than one frame (a
// particle's face, a tile's number) after longer, as they hold little memory and making one again costs
// about as much as making a large one. A text shown for one frame only (a counter) still goes soon.
inline constexpr uint64_t kIdleFrames = 90;
inline constexpr uint64_t kSmallIdleFrames = 600;
inline constexpr size_t kSmallEntryBytes = 16 * 1024;
// Face requests are walked for old ones this often: walking every entry each frame costs more than keeping
// them a few frames longer.
inline constexpr uint64_t kSweepFrames = 16;

inline size_t Mix(size_t seed, size_t v) { return seed ^ (v + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2)); }

inline uint8_t ToByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }

inline uint32_t PackRgba(Rgba c) {
    return uint32_t{ToByte(c.r)} << 24 | uint32_t{ToByte(c.g)} << 16 | uint32_t{ToByte(c.b)} << 8 | ToByte(c.a);
}

struct FaceKey {
    uint64_t texture;
    RectI rect;
    int w, h;
    bool flipX, flipY;
    uint32_t tint;  // colour baked in (grey faces only), RGBA bytes; opacity is applied as the face is drawn
    bool grey = false;
    // Nine-slice borders in source pixels and the face pixels they take; zero for a plain stretch.
    SliceBorder border{};
    SliceBorder drawnBorder{};
    bool operator==(const FaceKey&) const = default;
};

inline constexpr uint32_t kNoTint = 0xffffffff;

struct FaceKeyHash {
    size_t operator()(const FaceKey& k) const {
        size_t h = std::hash<uint64_t>{}(k.texture);
        for (int v : {k.rect.x, k.rect.y, k.rect.w, k.rect.h, k.w, k.h,
                      int{k.flipX} * 4 + int{k.flipY} * 2 + int{k.grey}, k.border.left, k.border.bottom,
                      k.border.right, k.border.top, k.drawnBorder.left, k.drawnBorder.bottom, k.drawnBorder.right,
                      k.drawnBorder.top})
            h = Mix(h, std::hash<int>{}(v));
        return Mix(h, k.tint);
    }
};

struct TextKey {
    std::string text;
    int pixelSize;
    uint32_t rgb;
    bool bold;
    int outline;
    uint32_t outlineColor;
    TextAlign align;
    bool grey;
    bool operator==(const TextKey&) const = default;
};

struct TextKeyHash {
    size_t operator()(const TextKey& k) const {
        size_t h = std::hash<std::string>{}(k.text);
        for (size_t v : {size_t(k.pixelSize), size_t(k.rgb), size_t(k.bold), size_t(k.outline), size_t(k.outlineColor),
                         size_t(k.align), size_t(k.grey)})
            h = Mix(h, v);
        return h;
    }
};

// An uploaded image and the serial of the pixels it was made with: an image made later at the same
// address gets a new serial, so frames compare by what they show. Calls kept from frame to frame share it
// with the cache, so that it outlives its entry while they show it.
struct Tex {
    std::shared_ptr<const TargetImage> image;
    uint64_t serial = 0;
    explicit operator bool() const { return image != nullptr; }
};

struct OwnedTex {
    std::shared_ptr<TargetImage> image;
    uint64_t serial = 0;
    Tex Get() const { return {image, serial}; }
};

// Uploaded images by key, kept in the order they were last drawn in, so that releasing idle or surplus
// entries looks only at the oldest ones instead of walking and sorting them all.
template <class Key, class Hash = std::hash<Key>>
class TextureCache {
public:
    explicit TextureCache(size_t budget) : _budget(budget) {}
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // `frame` never goes back from one call to the next.
    Tex Find(const Key& key, uint64_t frame) {
        auto it = _entries.find(key);
        if (it == _entries.end()) return {};
        Entry& e = it->second;
        // Spliced to the front of either list, so both stay in the order their entries were drawn.
        bool lasting = e.lasting || (frame != e.lastUsed && e.bytes <= kSmallEntryBytes);
        _byUse[lasting].splice(_byUse[lasting].begin(), _byUse[e.lasting], e.use);
        e.lasting = lasting;
        e.lastUsed = frame;
        return e.tex.Get();
    }

    Tex Insert(const Key& key, OwnedTex tex, uint64_t frame) {
        size_t bytes = static_cast<size_t>(tex.image->Width()) * static_cast<size_t>(tex.image->Height()) * 4;
        Tex shown = tex.Get();
        auto [it, fresh] = _entries.try_emplace(key);
        Entry& e = it->second;
        if (!fresh) {
            _bytes -= e.bytes;
            _byUse[e.lasting].erase(e.use);
        }
        e.lasting = false;
        _byUse[false].push_front(&it->first);
        e.use = _byUse[false].begin();
        e.tex = std::move(tex);
        e.bytes = bytes;
        e.lastUsed = frame;
        _bytes += bytes;
        return shown;
    }

    // Drops idle entries, then the least recently drawn ones (never this frame's) while over budget. An
    // entry that kept calls still show counts as drawn now.
    void Sweep(uint64_t frame) {
        for (bool lasting : {false, true}) {
            uint64_t idle = lasting ? kSmallIdleFrames : kIdleFrames;
            while (!_byUse[lasting].empty() && Oldest(lasting).lastUsed + idle < frame)
                DropOrKeepOldest(lasting, frame);
        }
        while (_bytes > _budget) {
            bool lasting = _byUse[false].empty() ||
                           (!_byUse[true].empty() && Oldest(true).lastUsed < Oldest(false).lastUsed);
            if (_byUse[lasting].empty() || Oldest(lasting).lastUsed >= frame) return;
            DropOrKeepOldest(lasting, frame);
        }
    }

    void Clear() {
        _entries.clear();
        for (UseOrder& order : _byUse) order.clear();
        _bytes = 0;
    }

    // Takes effect at the next Sweep.
    void SetBudget(size_t budget) { _budget = budget; }
    size_t Count() const { return _entries.size(); }
    size_t Bytes() const { return _bytes; }

private:
    // The keys live in the map's nodes, which stay where they are while the map grows.
    using UseOrder = std::list<const Key*>;
    struct Entry {
        OwnedTex tex;
        size_t bytes = 0;
        uint64_t lastUsed = 0;
        bool lasting = false;  // small and drawn in more than one frame: kept idle for longer
        typename UseOrder::iterator use;  // its place in _byUse[lasting]
    };

    Entry& Oldest(bool lasting) { return _entries.find(*_byUse[lasting].back())->second; }

    void DropOrKeepOldest(bool lasting, uint64_t frame) {
        const Key& key = *_byUse[lasting].back();
        auto it = _entries.find(key);
        if (it->second.tex.image.use_count() > 1) {
            Find(key, frame);
            return;
        }
        _bytes -= it->second.bytes;
        _byUse[lasting].pop_back();
        _entries.erase(it);
    }

    std::unordered_map<Key, Entry, Hash> _entries;
    std::array<UseOrder, 2> _byUse;  // the other entries and the lasting ones, each most recently drawn first
    size_t _bytes = 0;
    size_t _budget;
};

}  // namespace pm::render
