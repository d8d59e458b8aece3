/*
 * Loads pictures, atlases, sounds and node templates from one root folder and shares them by key.
 * Cached counts references in _cache and keeps weak pointers in _alive, so an asset released but
 * still in use is handed out again. Textures also go through _pictures, keyed by file and size,
 * which lets different keys share a picture and lets hidden pixels be freed. Build turns a
 * template's JSON into a tree of nodes and takes its sprites from the same cache. A counted load
 * needs a Release with the same key; the async versions wait for NextFrame, then load
 * synchronously.
 */
#include "engine/assets/AssetLoader.h"

#include "engine/core/FrameScheduler.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <unordered_set>

namespace pm {
namespace {

using nlohmann::json;

// Both failures become an AssetError that names the file, so callers need not know about the JSON
// library's own parse errors.
json ReadJson(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw AssetError("asset not found: " + file.string());
    try {
        return json::parse(in);
    } catch (const json::exception& e) {
        throw AssetError("asset " + file.string() + " is not valid JSON: " + e.what());
    }
}

// Anything but an array of at least two elements gives the fallback. ApplyDescription relies on
// this: it passes null for an absent member and the node's current value as the fallback.
Vec2 ToVec2(const json& j, Vec2 fallback) {
    if (!j.is_array() || j.size() < 2) return fallback;
    return {j[0].get<float>(), j[1].get<float>()};
}

Vec3 ToVec3(const json& j, Vec3 fallback) {
    if (!j.is_array() || j.size() < 2) return fallback;
    // Two elements are enough, and z then stays as it was: [1, 2] with a fallback z of 5 gives (1,
    // 2, 5).
    return {j[0].get<float>(), j[1].get<float>(), j.size() > 2 ? j[2].get<float>() : fallback.z};
}

// "#RRGGBB" or "#RRGGBBAA".
Rgba ToColor(const json& j, Rgba fallback) {
    if (!j.is_string()) return fallback;
    std::string s = j.get<std::string>();
    // The lengths include the '#': seven characters without alpha, nine with it.
    if (s.size() != 7 && s.size() != 9) return fallback;
    if (s[0] != '#') return fallback;
    // Reads two hex digits at a position. "#FF8000" gives 255, 128 and 0 from positions 1, 3 and
    // 5, and an alpha of 255 because there is no fourth pair.
    auto byte = [&](size_t at) { return static_cast<uint8_t>(std::stoi(s.substr(at, 2), nullptr, 16)); };
    return Rgba::FromBytes(byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 255);
}

// Any word other than "left" or "right" centres the text.
TextAlign ToAlign(const std::string& s) {
    if (s == "left") return TextAlign::Left;
    if (s == "right") return TextAlign::Right;
    return TextAlign::Center;
}

// [left, bottom, right, top] in source pixels.
SliceBorder ToBorder(const json& j) {
    if (!j.is_array() || j.size() != 4) return {};
    return {j[0].get<int>(), j[1].get<int>(), j[2].get<int>(), j[3].get<int>()};
}

// A "grey" member gives the graphic its grey-scale effect, switched on or off by the value.
void ApplyGraphic(Graphic& g, const json& s) {
    if (s.contains("grey")) {
        // Set whenever the member is present, even if its value is false, so the graphic has the
        // effect and it merely starts switched off.
        g.hasGreyEffect = true;
        g.SetGrey(s["grey"].get<bool>());
    }
    g.raycastTarget = s.value("raycastTarget", true);
}

FillMethod ToFill(const std::string& s) {
    if (s == "vertical") return FillMethod::Vertical;
    if (s == "radial") return FillMethod::Radial360;
    return FillMethod::Horizontal;
}

// The cache key of a picture decoded to cover a box: the same file at another size is another asset.
constexpr std::string_view kCovering = " covering ";

// For the key "ui/coin" and a box of 64 by 32 the result is "ui/coin covering 64x32". IsCached
// recognises such keys by the separator, so both must use the same constant.
std::string CoveringKey(const std::string& key, PixelSize box) {
    return key + std::string(kCovering) + std::to_string(box.width) + "x" + std::to_string(box.height);
}

void CollectShown(const Node& node, std::unordered_set<const Texture*>& shown) {
    // An inactive node hides everything below it, so the whole branch is left out even where a
    // child is itself active.
    if (!node.ActiveSelf()) return;
    if (const Sprite* s = node.GetSprite(); s && s->Frame()) shown.insert(s->Frame().texture.get());
    if (const FilledImage* f = node.GetFilledImage(); f && f->Frame()) shown.insert(f->Frame().texture.get());
    for (const auto& child : node.Children()) CollectShown(*child, shown);
}

}  // namespace

// An unknown name gives an empty frame rather than an error; ResolveSprite tests for that and
// throws.
SpriteFrame Atlas::Get(const std::string& name) const {
    auto it = _frames.find(name);
    return it == _frames.end() ? SpriteFrame{} : it->second;
}

// The audio pointer may be null; that matters only when LoadClip finds a sound file to load.
AssetLoader::AssetLoader(std::filesystem::path root, Audio* audio) : _root(std::move(root)), _audio(audio) {}

std::filesystem::path AssetLoader::FontPath(bool bold) const {
    return _root / "Fonts" / (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
}

// Looks for the asset among the counted entries, then among released ones still alive, and only
// then calls make. If make throws, nothing has been stored and a later call tries again. The final
// cast is unchecked, so a key must be used with one asset type only.
template <class T, class Make>
std::shared_ptr<T> AssetLoader::Cached(const std::string& key, Make make) {
    auto it = _cache.find(key);
    if (it == _cache.end()) {
        // Released assets that are still in use somewhere are shared rather than loaded again.
        std::shared_ptr<void> asset;
        if (auto alive = _alive.find(key); alive != _alive.end()) asset = alive->second.lock();
        if (!asset) {
            asset = make();
            _alive[key] = asset;
        }
        // The entry starts at zero because the increment below counts this call too: the first
        // load leaves 1, a second one 2.
        it = _cache.emplace(key, Entry{asset, 0}).first;
    }
    ++it->second.references;
    return std::static_pointer_cast<T>(it->second.asset);
}

void AssetLoader::Release(const std::string& key) {
    auto it = _cache.find(key);
    // Releasing a key that isn't cached does nothing.
    if (it == _cache.end()) return;
    // Erasing the entry drops only the cache's own hold. Whoever still has the asset keeps it, and
    // the weak pointer in _alive lets Cached find it again.
    if (--it->second.references <= 0) _cache.erase(it);
}

// Finds or makes the texture for a file at its final size. Only a weak pointer is kept, so the
// frames and atlases that hold the texture decide how long it lives.
std::shared_ptr<Texture> AssetLoader::LoadTexture(const std::string& key, const std::filesystem::path& file,
                                                  std::optional<PixelSize> box) {
    PixelSize size = ReadPictureSize(file);
    if (box) size = CoveringSize(size, *box);
    // The key holds the resulting size, not the box, so two boxes that lead to the same size share
    // one texture. The size is needed for the lookup, which is why it is read from the file even
    // when the texture exists.
    auto& slot = _pictures[{file, {size.width, size.height}}];
    if (auto shared = slot.lock()) return shared;
    auto texture = LazyPicture(key, file, size);
    slot = texture;
    return texture;
}

SpriteFrame AssetLoader::LoadSpriteCovering(const std::string& key, PixelSize box) {
    auto frame = Cached<SpriteFrame>(CoveringKey(key, box), [&] {
        auto file = _root / (key + ".png");
        const PixelSize full = ReadPictureSize(file);
        auto texture = LoadTexture(key, file, box);
        auto f = std::make_shared<SpriteFrame>();
        f->rect = {0, 0, texture->Width(), texture->Height()};
        // The side the box holds to decides, so that side is drawn at exactly its old size.
        f->pixelsPerUnit *= static_cast<float>(CoveringScale(full, box));
        f->name = std::filesystem::path(key).filename().string();
        f->texture = std::move(texture);
        return f;
    });
    // The caller gets a copy of the frame, but the copy shares the texture and keeps it alive
    // after the key is released.
    return *frame;
}

bool AssetLoader::IsCached(const std::string& key) const {
    // The keys are sorted, so those that begin with this key lie together from lower_bound on. The
    // remainder must be checked, as "coin2" also begins with "coin": only the key itself or a
    // covering version of it counts.
    for (auto it = _cache.lower_bound(key); it != _cache.end() && it->first.starts_with(key); ++it) {
        std::string_view rest = std::string_view(it->first).substr(key.size());
        if (rest.empty() || rest.starts_with(kCovering)) return true;
    }
    return false;
}

// The box is part of the key, so it must be the one given to LoadSpriteCovering.
void AssetLoader::ReleaseCovering(const std::string& key, PixelSize box) { Release(CoveringKey(key, box)); }

// Gives back the pixels of decoded textures that no active node under the roots shows and that
// were not marked as used. The textures themselves stay, so frames that hold them remain valid.
// Returns the number of bytes freed.
size_t AssetLoader::ReleaseHiddenPixels(std::initializer_list<const Node*> roots) {
    std::unordered_set<const Texture*> shown;
    for (const Node* root : roots)
        if (root) CollectShown(*root, shown);
    size_t freed = 0;
    for (auto it = _pictures.begin(); it != _pictures.end();) {
        auto texture = it->second.lock();
        if (!texture) {
            // The texture is gone, so its entry goes too. erase returns the next position, which
            // is why this path must skip the increment.
            it = _pictures.erase(it);
            continue;
        }
        // Called apart from the condition below so that it runs for each live texture, including
        // those that are shown; inside the condition, short-circuiting could skip it.
        const bool used = texture->TakeUsed();
        // ReleasePixels comes last because it has an effect, and it can decline, in which case
        // nothing is added. At 4 bytes per pixel, a texture of 1024 by 512 counts as 2,097,152
        // bytes.
        if (!used && !shown.count(texture.get()) && texture->Decoded() && texture->ReleasePixels())
            freed += static_cast<size_t>(texture->Width()) * static_cast<size_t>(texture->Height()) * 4;
        ++it;
    }
    return freed;
}

size_t AssetLoader::DecodedBytes() const {
    size_t bytes = 0;
    // Going through _pictures rather than the cache counts a texture once, however many keys share
    // it, and includes those whose key was released but which are still held.
    for (const auto& [file, weak] : _pictures)
        if (auto texture = weak.lock(); texture && texture->Decoded())
            bytes += static_cast<size_t>(texture->Width()) * static_cast<size_t>(texture->Height()) * 4;
    return bytes;
}

SpriteFrame AssetLoader::LoadSprite(const std::string& key) {
    auto frame = Cached<SpriteFrame>(key, [&] {
        auto texture = LoadTexture(key, _root / (key + ".png"));
        auto f = std::make_shared<SpriteFrame>();
        f->rect = {0, 0, texture->Width(), texture->Height()};
        // The last part of the key serves as the name: "ui/coin" gives "coin".
        f->name = std::filesystem::path(key).filename().string();
        f->texture = std::move(texture);
        return f;
    });
    return *frame;
}

std::shared_ptr<Atlas> AssetLoader::LoadAtlas(const std::string& key) {
    return Cached<Atlas>(key, [&] {
        json desc = ReadJson(_root / (key + ".json"));
        auto folder = (_root / key).parent_path();
        // The image is looked for beside the JSON file, under the name the file gives or, without
        // one, the atlas's own name with ".png".
        auto texture = LoadTexture(key, folder / desc.value("image", std::filesystem::path(key).filename().string() + ".png"));
        float ppu = desc.value("pixelsPerUnit", 100.f);
        std::map<std::string, SpriteFrame> frames;
        // The "sprites" member and each x, y, w and h are required, and a missing one throws. The
        // pivot is optional and defaults to the centre.
        for (auto& [name, r] : desc.at("sprites").items()) {
            SpriteFrame f;
            // All frames point to the one atlas texture and differ only in their rectangles, so a
            // copied frame keeps the whole picture alive.
            f.texture = texture;
            f.rect = {r.at("x").get<int>(), r.at("y").get<int>(), r.at("w").get<int>(), r.at("h").get<int>()};
            f.pivot = {r.value("pivotX", 0.5f), r.value("pivotY", 0.5f)};
            f.pixelsPerUnit = ppu;
            f.name = name;
            frames.emplace(name, std::move(f));
        }
        return std::make_shared<Atlas>(texture, std::move(frames));
    });
}

std::shared_ptr<AudioClip> AssetLoader::LoadClip(const std::string& key) {
    return Cached<AudioClip>(key, [&]() -> std::shared_ptr<AudioClip> {
        // The order is a preference: where both an .ogg and an .mp3 exist, the .ogg is loaded.
        for (const char* ext : {".ogg", ".mp3", ".wav"}) {
            auto file = _root / (key + ext);
            if (std::filesystem::exists(file)) {
                // Checked only once a file is found, so a sound that doesn't exist is reported as
                // not found even without audio.
                if (!_audio) throw AssetError("no audio to load " + key + " with");
                return _audio->Load(key, file);
            }
        }
        throw AssetError("sound not found: " + (_root / key).string());
    });
}

// Parses a template on first use and keeps the result, so later instances are built without
// reading the file. Templates are not reference-counted and need no Release.
const json& AssetLoader::Template(const std::string& key) {
    auto it = _templates.find(key);
    if (it == _templates.end()) it = _templates.emplace(key, ReadJson(_root / "templates" / (key + ".json"))).first;
    return it->second;
}

std::unique_ptr<Node> AssetLoader::Instantiate(const std::string& key) { return Build(Template(key)); }

const json& AssetLoader::TemplateData(const std::string& key, const std::string& member) {
    // A shared null value, so that a reference can be returned even when the member is absent.
    static const json kNone;
    const json& root = Template(key);
    auto it = root.find(member);
    return it == root.end() ? kNone : *it;
}

// Turns a description into a frame: with a "name" the key means an atlas, without one a single
// picture. An empty or absent key gives an empty frame, which leaves the graphic without a
// picture.
SpriteFrame AssetLoader::ResolveSprite(const json& desc) {
    std::string key = desc.value("key", "");
    if (key.empty()) return {};
    if (desc.contains("name")) {
        auto atlas = LoadAtlas(key);
        SpriteFrame f = atlas->Get(desc["name"].get<std::string>());
        // The reference is returned at once, since the copied frame holds the texture itself.
        // Doing it before the check means that a missing sprite does not leave the atlas counted.
        Release(key);
        if (!f) throw AssetError("atlas " + key + " has no sprite " + desc["name"].get<std::string>());
        return f;
    }
    SpriteFrame f = LoadSprite(key);
    Release(key);
    return f;
}

void AssetLoader::ApplyDescription(Node& node, const json& d) {
    // An absent member reads as null, which the converters answer with the fallback. A template
    // therefore has to state only what differs from the node's defaults.
    node.SetPosition(ToVec3(d.value("position", json()), node.Position()));
    node.SetScale(ToVec3(d.value("scale", json()), node.Scale()));
    node.SetRotation(ToVec3(d.value("rotation", json()), node.Rotation()));
    node.SetSize(ToVec2(d.value("size", json()), node.Size()));
    node.SetAnchor(ToVec2(d.value("anchor", json()), node.Anchor()));
    node.SetPivot(ToVec2(d.value("pivot", json()), node.Pivot()));
    node.SetActive(d.value("active", true));
    if (d.contains("sortingOrder")) node.SetSortingOrder(d["sortingOrder"].get<int>());
    if (d.contains("sprite")) {
        const json& s = d["sprite"];
        Sprite& sprite = node.AddSprite();
        sprite.SetFrame(ResolveSprite(s));
        sprite.SetColor(ToColor(s.value("color", json()), sprite.Color()));
        sprite.SetFlipX(s.value("flipX", false));
        sprite.SetFlipY(s.value("flipY", false));
        // The fallback is read after SetFrame, so without a "size" the sprite keeps whatever size
        // it has once its frame is set.
        sprite.SetSize(ToVec2(s.value("size", json()), sprite.Size()));
        sprite.SetBorder(ToBorder(s.value("border", json())));
        ApplyGraphic(sprite, s);
    }
    if (d.contains("image")) {
        const json& s = d["image"];
        FilledImage& image = node.AddFilledImage();
        image.SetFrame(ResolveSprite(s));
        image.SetColor(ToColor(s.value("color", json()), image.Color()));
        image.SetSize(ToVec2(s.value("size", json()), image.Size()));
        image.SetMethod(ToFill(s.value("method", "horizontal")));
        image.SetFillAmount(s.value("fill", 1.f));
        image.SetClockwise(s.value("clockwise", true));
        ApplyGraphic(image, s);
    }
    if (d.contains("text")) {
        const json& s = d["text"];
        Text& text = node.AddText();
        text.SetString(s.value("text", ""));
        text.SetFontSize(s.value("fontSize", text.FontSize()));
        text.SetColor(ToColor(s.value("color", json()), text.Color()));
        text.SetAlign(ToAlign(s.value("align", "center")));
        text.SetBold(s.value("bold", false));
        text.SetOutline(s.value("outline", 0));
        text.SetOutlineColor(ToColor(s.value("outlineColor", json()), text.OutlineColor()));
        ApplyGraphic(text, s);
    }
    if (d.contains("group")) {
        CanvasGroup& g = node.AddCanvasGroup();
        g.SetAlpha(d["group"].value("alpha", 1.f));
        g.interactable = d["group"].value("interactable", true);
        g.blocksRaycasts = d["group"].value("blocksRaycasts", true);
    }
    if (d.contains("button")) {
        Button& b = node.AddButton();
        b.interactable = d["button"].value("interactable", true);
        b.hitSize = ToVec2(d["button"].value("hitSize", json()), b.hitSize);
    }
    // Only stores the value. The children don't exist yet at this point, so Build applies the
    // state afterwards.
    if (d.contains("toggle")) node.AddToggle().isOn = d["toggle"].value("isOn", false);
    if (d.contains("scroll")) {
        ScrollView& scroll = node.AddScrollView();
        scroll.vertical = d["scroll"].value("vertical", true);
        scroll.horizontal = d["scroll"].value("horizontal", false);
    }
}

// Builds a node and then its children by recursion, in the order of the JSON array. The parent
// owns each child, so if a child's description throws, the part already built is freed.
std::unique_ptr<Node> AssetLoader::Build(const json& desc) {
    auto node = std::make_unique<Node>(desc.value("name", "Node"));
    ApplyDescription(*node, desc);
    if (desc.contains("children"))
        for (const json& child : desc["children"]) node->AddChild(Build(child));
    // Has to follow the children, so that setting the toggle's state happens on a complete
    // subtree.
    if (node->GetToggle()) node->SetToggle(node->GetToggle()->isOn);
    return node;
}

// The key is taken by value because the coroutine is suspended before using it, when a caller's
// string may be gone. The loader is not copied and must outlive the task. The load itself then
// runs in one piece on the resuming frame.
Task<SpriteFrame> AssetLoader::LoadSpriteAsync(std::string key) {
    co_await NextFrame();
    co_return LoadSprite(key);
}

Task<std::shared_ptr<Atlas>> AssetLoader::LoadAtlasAsync(std::string key) {
    co_await NextFrame();
    co_return LoadAtlas(key);
}

Task<std::shared_ptr<AudioClip>> AssetLoader::LoadClipAsync(std::string key) {
    co_await NextFrame();
    co_return LoadClip(key);
}

// Only the start is deferred: reading the template, loading its sprites and building the tree all
// happen without another pause, so a large template takes its full time in one frame.
Task<std::unique_ptr<Node>> AssetLoader::InstantiateAsync(std::string key) {
    co_await NextFrame();
    co_return Instantiate(key);
}

}  // namespace pm
