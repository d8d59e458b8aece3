#pragma once
// Loads assets by key from the built asset folder, synchronously or on a later frame.
//
// Keys name files without extension: "UI/UIGame" is templates/UI/UIGame.json, "Dynamic/bg1" is
// Dynamic/bg1.png, "Dynamic/AtlasBlock" is an atlas (Dynamic/AtlasBlock.png with its .json),
// "Audio/merge" is Audio/merge.ogg (or .mp3). Every load takes a reference that Release gives back;
// an asset whose references are all released leaves the cache.
//
// Pictures are shared by file while anything shows them, and decoded when first drawn rather than
// when loaded; pixels nobody drew for a while are freed and decoded again if drawn again.
#include "engine/assets/AssetError.h"
#include "engine/assets/Picture.h"
#include "engine/core/Task.h"
#include "engine/platform/Audio.h"
#include "engine/scene/Node.h"
#include "engine/scene/Texture.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace pm {

class Atlas {
public:
    Atlas(std::shared_ptr<Texture> texture, std::map<std::string, SpriteFrame> frames)
        : _texture(std::move(texture)), _frames(std::move(frames)) {}
    // The named sprite; an empty frame when the atlas has none of that name.
    SpriteFrame Get(const std::string& name) const;
    bool Has(const std::string& name) const { return _frames.count(name) > 0; }
    const std::map<std::string, SpriteFrame>& Frames() const { return _frames; }

private:
    std::shared_ptr<Texture> _texture;
    std::map<std::string, SpriteFrame> _frames;
};

class AssetLoader {
public:
    AssetLoader(std::filesystem::path root, Audio* audio);

    const std::filesystem::path& Root() const { return _root; }
    std::filesystem::path FontPath(bool bold) const;

    SpriteFrame LoadSprite(const std::string& key);
    // The picture decoded no larger than it takes to cover `box` screen pixels (a side of 0 is free), for a
    // world sprite drawn at that size: its pixels per unit shrink with it, so it is drawn at the same size.
    // Released with ReleaseCovering.
    SpriteFrame LoadSpriteCovering(const std::string& key, PixelSize box);
    std::shared_ptr<Atlas> LoadAtlas(const std::string& key);
    std::shared_ptr<AudioClip> LoadClip(const std::string& key);
    // A new node tree built from the template; the template itself stays cached.
    std::unique_ptr<Node> Instantiate(const std::string& key);
    // A member of a template's root that is data for the code rather than part of the tree (a panel's
    // animation settings); null when the template has none.
    const nlohmann::json& TemplateData(const std::string& key, const std::string& member);

    // The same loads, completing on a later frame as an asynchronous load would.
    Task<SpriteFrame> LoadSpriteAsync(std::string key);
    Task<std::shared_ptr<Atlas>> LoadAtlasAsync(std::string key);
    Task<std::shared_ptr<AudioClip>> LoadClipAsync(std::string key);
    Task<std::unique_ptr<Node>> InstantiateAsync(std::string key);

    // Gives back one reference taken by a load of that key.
    void Release(const std::string& key);
    void ReleaseCovering(const std::string& key, PixelSize box);

    // Frees the decoded pixels of every picture that no active node under the roots shows and nothing
    // drew since the last call (inline sprites of text are drawn without a node); returns how many bytes.
    size_t ReleaseHiddenPixels(std::initializer_list<const Node*> roots);
    // Bytes of decoded picture pixels in memory now.
    size_t DecodedBytes() const;
    // Whether any load of the asset (at any decoded size) still holds a reference.
    bool IsCached(const std::string& key) const;

private:
    struct Entry {
        std::shared_ptr<void> asset;
        int references = 0;
    };
    template <class T, class Make>
    std::shared_ptr<T> Cached(const std::string& key, Make make);
    // The picture at its full size, or covering `box` when one is given.
    std::shared_ptr<Texture> LoadTexture(const std::string& key, const std::filesystem::path& file,
                                         std::optional<PixelSize> box = std::nullopt);
    std::unique_ptr<Node> Build(const nlohmann::json& desc);
    const nlohmann::json& Template(const std::string& key);
    void ApplyDescription(Node& node, const nlohmann::json& desc);
    SpriteFrame ResolveSprite(const nlohmann::json& desc);

    std::filesystem::path _root;
    Audio* _audio;
    std::map<std::string, Entry> _cache;
    std::map<std::string, std::weak_ptr<void>> _alive;
    // Every picture in use, by file and decoded size: sprites and atlases of one file share its pixels.
    std::map<std::pair<std::filesystem::path, std::pair<int, int>>, std::weak_ptr<Texture>> _pictures;
    // Parsed templates stay for the whole run: they are small and instantiated again and again.
    std::map<std::string, nlohmann::json> _templates;
};

}  // namespace pm
