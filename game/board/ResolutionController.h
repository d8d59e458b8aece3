#pragma once
// The board's backdrop and the full-screen background picture of the current theme.
#include "engine/assets/AssetLoader.h"
#include "engine/platform/SceneRoots.h"
#include "engine/tween/Tweener.h"
#include "game/board/BoardBg.h"
#include "game/board/IScreen.h"
#include "game/persist/IGlobal.h"

#include <memory>
#include <string>
#include <tuple>

namespace pm {

class ResolutionController final : public IResolution {
public:
    using Dependencies = std::tuple<AssetLoader, ICamera, IGlobal, SceneRoots, Tweener>;
    static constexpr const char* kOutlineTemplate = "Game/board_outline";
    static constexpr const char* kBkgTemplate = "Game/board_bkg";
    static constexpr double kFadeSeconds = 1.0;

    ResolutionController(AssetLoader& vfs, ICamera& camera, IGlobal& global, SceneRoots& roots, Tweener& tweener);
    ~ResolutionController() override;
    ResolutionController(const ResolutionController&) = delete;
    ResolutionController& operator=(const ResolutionController&) = delete;

    Task<void> PreLoad() override;
    void Init(int row, int col, Bounds view) override;
    void SetTheme(int id, bool isNeedAnim) override;

    BoardBg* Outline() const { return _outline.get(); }
    Node* BackgroundRoot() const { return _bkgParent.Get(); }
    // The holder showing the current picture; null before the first theme.
    Node* CurrentBackground() const { return _curBkg; }

private:
    // A picture and the box it was decoded for.
    struct HeldPicture {
        std::string key;
        PixelSize box;
    };
    void Cover(Node& holder);
    // The side of the screen that Cover fits the picture to: it is decoded at the size it is drawn at.
    PixelSize ScreenBox() const;
    void ReleaseAsset(HeldPicture& held);

    AssetLoader& _vfs;
    ICamera& _camera;
    IGlobal& _global;
    SceneRoots& _roots;
    Tweener& _tweener;
    NodeHandle _assetOutline;
    std::unique_ptr<BoardBg> _outline;
    NodeHandle _bkgParent;
    Node* _bkg1 = nullptr;
    // The second holder: the new picture fades in on it while the current one fades out.
    Node* _bkg2 = nullptr;
    Node* _curBkg = nullptr;
    HeldPicture _bgCurSprAsset;
    HeldPicture _bgLastSprAsset;
    Tween _fadeIn;
    Tween _fadeOut;
};

}  // namespace pm
