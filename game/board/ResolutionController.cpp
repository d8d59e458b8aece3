/*
 * Creates the board's outline and a full-screen background, and swaps the background picture when
 * the theme changes. Two holders take turns: the new picture fades in on the idle one while the
 * current one fades out. The picture being replaced stays held until nothing draws it. PreLoad has
 * to finish before Init, which places the background and shows the first theme without a fade.
 */
#include "game/board/ResolutionController.h"

#include "engine/core/Log.h"
#include "engine/tween/Ease.h"
#include "game/board/AdapScreenHelper.h"

#include <spdlog/fmt/fmt.h>

#include <stdexcept>

namespace pm {
namespace {

Node& Holder(Node& root, size_t index) {
    Node* child = root.Child(index);
    if (!child || !child->GetSprite())
        throw std::logic_error("background template needs two sprite children, found " +
                               std::to_string(root.ChildCount()));
    return *child;
}

}  // namespace

ResolutionController::ResolutionController(AssetLoader& vfs, ICamera& camera, IGlobal& global, SceneRoots& roots,
                                           Tweener& tweener)
    : _vfs(vfs), _camera(camera), _global(global), _roots(roots), _tweener(tweener) {}

ResolutionController::~ResolutionController() {
    // The fade-out callback uses this object and both holders, so the fades are stopped before
    // anything is released.
    _fadeIn.Kill();
    _fadeOut.Kill();
    ReleaseAsset(_bgLastSprAsset);
    ReleaseAsset(_bgCurSprAsset);
    // The outline object was built on the node destroyed next, so it goes first.
    _outline.reset();
    if (Node* outline = _assetOutline.Get()) outline->Destroy();
    if (Node* bkg = _bkgParent.Get()) bkg->Destroy();
}

Task<void> ResolutionController::PreLoad() {
    std::unique_ptr<Node> outline = co_await _vfs.InstantiateAsync(kOutlineTemplate);
    Node& outlineRoot = _roots.world.AddChild(std::move(outline));
    _assetOutline = outlineRoot.Handle();
    _outline = std::make_unique<BoardBg>(outlineRoot);

    std::unique_ptr<Node> bkg = co_await _vfs.InstantiateAsync(kBkgTemplate);
    Node& bkgRoot = _roots.world.AddChild(std::move(bkg));
    _bkgParent = bkgRoot.Handle();
    _bkg1 = &Holder(bkgRoot, 0);
    _bkg2 = &Holder(bkgRoot, 1);
    // Both holders stay hidden until SetTheme gives one of them a picture.
    _bkg1->SetActive(false);
    _bkg2->SetActive(false);
    // The world draws in tree order: the picture first, the backdrop over it, the tiles above both.
    bkgRoot.SetSiblingIndex(0);
    outlineRoot.SetSiblingIndex(1);
}

void ResolutionController::Init(int row, int col, Bounds view) {
    _outline->Init(row, col, view);
    const Vec3 camera = _camera.MainCamera().position;
    _bkgParent->SetPosition({camera.x, camera.y, camera.z});
    SetTheme(_global.ThemeId(), false);
}

void ResolutionController::SetTheme(int id, bool isNeedAnim) {
    // A change during a running fade first lets that fade land.
    _fadeIn.Kill(true);
    // Landing the fade-out runs its callback, which moves _curBkg to the holder that was fading in
    // and releases the older picture. The choice of holder below depends on both.
    _fadeOut.Kill(true);

    const std::string key = fmt::format("Dynamic/bg{}", id);
    SpriteFrame picture;
    try {
        // Loading comes before any change to the held pictures or holders, so a failure can simply
        // return with the old picture still in place.
        picture = _vfs.LoadSpriteCovering(key, ScreenBox());
    } catch (const AssetError& e) {
        // A theme without a picture keeps the one on screen.
        Log::Error("{}", e.what());
        return;
    }
    _bgLastSprAsset = _bgCurSprAsset;
    // The box is stored with the key because the release must name the same size as the load, even
    // if the screen has changed since.
    _bgCurSprAsset = {key, ScreenBox()};

    if (!isNeedAnim || !_curBkg) {
        Node& holder = _curBkg ? *_curBkg : *_bkg1;
        Sprite& sprite = *holder.GetSprite();
        sprite.SetFrame(picture);
        // The holder may have been faded to 0 by an earlier change, so full opacity is set again.
        sprite.SetAlpha(1.f);
        holder.SetActive(true);
        Cover(holder);
        _curBkg = &holder;
        // Safe to let go only now that the sprite has been given the new frame.
        ReleaseAsset(_bgLastSprAsset);
        return;
    }

    Node& incoming = _curBkg == _bkg1 ? *_bkg2 : *_bkg1;
    Node& outgoing = *_curBkg;
    Sprite& sprite = *incoming.GetSprite();
    sprite.SetFrame(picture);
    sprite.SetAlpha(0.f);
    incoming.SetActive(true);
    Cover(incoming);
    _fadeIn = _tweener.FadeGraphic(incoming, 1.f, kFadeSeconds).SetEase(Ease::Linear);
    _fadeOut = _tweener.FadeGraphic(outgoing, 0.f, kFadeSeconds)
                   .SetEase(Ease::Linear)
                   .OnComplete([this, &incoming, &outgoing] {
                       // The sprite drops its frame before the picture behind it is released.
                       outgoing.GetSprite()->SetFrame({});
                       outgoing.SetActive(false);
                       ReleaseAsset(_bgLastSprAsset);
                       // The current holder changes only when the fade ends; until then
                       // CurrentBackground still gives the outgoing one.
                       _curBkg = &incoming;
                   });
}

void ResolutionController::Cover(Node& holder) {
    const SpriteFrame& frame = holder.GetSprite()->Frame();
    if (!frame) return;
    const GameCamera& camera = _camera.MainCamera();
    const float height = 2.f * camera.orthographicSize;
    const float ppu = frame.pixelsPerUnit;
    // Scales so that one side exactly fits the view. With an orthographic size of 5 the view is 10
    // units high, and at aspect 2 it is 20 wide; a picture 1000 pixels wide at 100 per unit is 10
    // units, so the wide case scales it by 2. The other case compares heights instead.
    const float scale = AdapScreenHelper::ScreenType() == ScreenType::EMoreWidth
                            ? height * camera.Aspect() / (frame.rect.w / ppu)
                            : height / (frame.rect.h / ppu);
    holder.SetScale({scale, scale, 1});
}

PixelSize ResolutionController::ScreenBox() const {
    const GameCamera& camera = _camera.MainCamera();
    // This test must match the one in Cover, so that the picture is loaded for the side it is
    // fitted to. The other side is passed as 0.
    if (AdapScreenHelper::ScreenType() == ScreenType::EMoreWidth) return {camera.ScreenWidth(), 0};
    return {0, camera.ScreenHeight()};
}

void ResolutionController::ReleaseAsset(HeldPicture& held) {
    if (held.key.empty()) return;
    _vfs.ReleaseCovering(held.key, held.box);
    // Emptying the record makes a second release do nothing, so the destructor can release both
    // pictures whatever state a fade was in.
    held = {};
}

}  // namespace pm
