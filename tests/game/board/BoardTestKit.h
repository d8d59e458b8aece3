/*
 * Builds a board that runs without a window's real time or the game's full asset set.
 * WriteBoardAssets fills a folder with the templates and generated pictures, and BoardWorld loads
 * from it. BoardWorld registers platform services, fakes and the real board controllers in one
 * registry; StartBoard then puts the cells in the fake level, preloads and initialises the stage.
 * Tests call the controllers directly, move time on with RunFor or Await, and read the results
 * from the controllers and from what the fakes recorded.
 */
#pragma once
// A small world for board tests and benchmarks: platform services, small generated assets and recording fakes.
#include "engine/assets/AssetLoader.h"
#include "engine/core/Clock.h"
#include "engine/core/EventBus.h"
#include "engine/core/FrameScheduler.h"
#include "engine/core/Random.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/platform/PngFile.h"
#include "engine/platform/Pointer.h"
#include "engine/platform/SceneRoots.h"
#include "engine/platform/TextRenderer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Node.h"
#include "engine/tween/Tweener.h"
#include "game/board/CameraController.h"
#include "game/board/IScreen.h"
#include "game/board/IStage.h"
#include "game/board/LineController.h"
#include "game/board/NodeController.h"
#include "game/board/ResolutionController.h"
#include "game/board/StageController.h"
#include "game/board/TouchController.h"
#include "game/moves/Handlers.h"
#include "game/moves/ICommand.h"
#include "game/ui/IGameUI.h"
#include "tests/support/GameFakes.h"
#include "tests/support/VirtualTime.h"

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pm::boardtest {

// Writes an opaque picture in one light grey, for assets whose content does not matter to a test.
// Missing parent folders are created first, so callers can pass nested paths.
inline void WritePng(const std::filesystem::path& file, int w, int h) {
    std::filesystem::create_directories(file.parent_path());
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
    SDL_FillRect(s.get(), nullptr, SDL_MapRGBA(s->format, 200, 200, 200, 255));
    // The pm:: prefix picks the engine's writer; without it the name would be looked up in this
    // namespace first and find this function.
    pm::WritePng(s.get(), file);
}

// Red counts the columns and green the rows, so a test can tell which part of the picture landed where.
inline void WriteGradientPng(const std::filesystem::path& file, int w, int h) {
    std::filesystem::create_directories(file.parent_path());
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
    // The pitch is the row length in bytes and may include padding, so it is divided by 4 to step
    // in pixels instead of using w. A colour channel holds 0 to 255, so columns and rows stay
    // distinct up to 256 pixels a side; the outline needs 144.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x] = SDL_MapRGBA(s->format, x, y, 0, 255);
    pm::WritePng(s.get(), file);
}

// The board's own templates, and stand-ins of the sprites they name.
inline void WriteBoardAssets(const std::filesystem::path& root) {
    // The templates are copied from the source tree, so the tests follow the layout and child
    // names the game uses. Overwriting lets the same folder be filled again.
    const std::filesystem::path templates = std::filesystem::path(PM_SOURCE_DIR) / "assets/templates/Game";
    std::filesystem::create_directories(root / "templates/Game");
    for (const char* name : {"Node.json", "Line.json", "board_outline.json", "board_bkg.json"})
        std::filesystem::copy_file(templates / name, root / "templates/Game" / name,
                                   std::filesystem::copy_options::overwrite_existing);
    for (const char* key : {"Sprites/node_light", "Sprites/line", "Sprites/board_tile", "Sprites/board_tile_corner"})
        WritePng(root / (std::string(key) + ".png"), 16, 16);
    WriteGradientPng(root / "Sprites/board_outline.png", 144, 144);
    WritePng(root / "Dynamic/bg1.png", 108, 192);
    WritePng(root / "Dynamic/bg2.png", 108, 192);
    // Fourteen 8 x 8 cells in a row: "1".."11", "pp", "am", "pp_corner".
    WritePng(root / "Dynamic/AtlasBlock.png", 8 * 14, 8);
    // The atlas description has to match the picture: sprite i starts at x = 8i, so "pp" at index
    // 11 starts at 88, and the 14 cells end at 112, the picture's width. The comma goes before
    // each entry but the first, which keeps the JSON valid.
    std::ofstream json(root / "Dynamic/AtlasBlock.json");
    json << R"({"image": "AtlasBlock.png", "pixelsPerUnit": 100, "sprites": {)";
    const char* names[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "pp", "am", "pp_corner"};
    for (int i = 0; i < 14; ++i)
        json << (i ? ", " : "") << '"' << names[i] << R"(": {"x": )" << i * 8 << R"(, "y": 0, "w": 8, "h": 8})";
    json << "}}";
}

// Feeds the board from `data` and keeps a copy of each saved matrix in call order, so saved.back()
// is the latest. Nothing is written to disk.
class FakeLevel final : public test::NullLevel {
public:
    std::vector<NodeDb> data;
    std::vector<std::vector<NodeDb>> saved;
    int grade = 3;
    int gradeCalls = 0;
    int multipleForced = 0;

    std::vector<NodeDb> GetData() override { return data; }
    // Only forced calls are counted; an unforced one leaves no trace.
    void LevelUpMultiple(bool force) override { multipleForced += force ? 1 : 0; }
    // The same grade comes back until a test changes it, so the value of a new tile is known
    // beforehand and the counter tells how often one was drawn.
    int RanNodeGrade() override {
        ++gradeCalls;
        return grade;
    }
    void SaveMatrix(const std::vector<NodeDb>& cells) override { saved.push_back(cells); }
};

// Counts the calls by kind and ignores their arguments, so a test can check that a sound was asked
// for and how often, but not at which pitch or level.
class FakeAudio final : public test::NullAudio {
public:
    int connect = 0, merge = 0, gameEntry = 0, uiClick = 0, boom = 0;
    void PlayConnect(int) override { ++connect; }
    void PlayMerge(int) override { ++merge; }
    void PlayGameEntry() override { ++gameEntry; }
    void PlayUIClick() override { ++uiClick; }
    void Play2048Boom() override { ++boom; }
};

// Records touches, crashes, shuffles and doubles, and drops the other commands. Nothing is carried
// out, so a command given by the board does not change it behind a test's back.
class FakeCommand final : public ICommand {
public:
    std::vector<std::pair<CState, Vec3>> touches;
    std::vector<Crood> crashes;
    int shuffles = 0, doubles = 0;
    void AddTouchCommand(CState state, Vec3 position) override { touches.emplace_back(state, position); }
    void AddConnectCommand(CState, Crood) override {}
    void AddMergeCommand(std::vector<Crood>) override {}
    // The lock is taken by value and dies with the call, so a hold handed over here ends at once
    // instead of keeping the board locked.
    void AddFallCommand(std::vector<Crood>, BoardLock) override {}
    void AddShuffleCommand() override { ++shuffles; }
    void AddFilterCommand(int) override {}
    void AddDoubleCommand() override { ++doubles; }
    void AddPostCommand(int, int, double, Crood, int, int) override {}
    void AddHitCommand() override {}
    void AddCrashNodeCommand(Crood crood) override { crashes.push_back(crood); }
    void Loop() override {}
};

// Counts locks and unlocks separately, so a test can check that they balance. The positions are
// all the origin, which suits tests that do not look at where the balls fly.
class FakeGameUI final : public IGameUI {
public:
    int locks = 0, unlocks = 0, hides = 0;
    std::vector<int> previews;
    Task<void> PreLoad(bool) override { co_return; }
    void Lock() override { ++locks; }
    void Unlock() override { ++unlocks; }
    void ShowPreview(int value) override { previews.push_back(value); }
    void HidePreview() override { ++hides; }
    void Reset() override {}
    Vec3 GetPreLevelBallPosition() override { return {}; }
    Vec3 GetLevelCenterPosition() override { return {}; }
    Vec3 GetNextLevelBallPosition() override { return {}; }
};

class FakeEffect final : public test::NullEffect {
public:
    std::vector<Vec3> maxValue;
    std::vector<std::pair<Vec3, Rgba>> merge;
    void PlayMaxValueEffect(Vec3 pos) override { maxValue.push_back(pos); }
    // The call is noted before the coroutine finishes, and there is nothing to wait for, so an
    // operation awaiting the effect is not delayed by it.
    Task<void> PlayMergeEffect(Vec3 pos, Rgba color) override {
        merge.emplace_back(pos, color);
        co_return;
    }
};

using test::FakeGlobal;
using test::FakeTheme;

// The handlers only have to show that the board wired them.
struct FakeTouchHandler final : TouchHandler {
    void OnTouchBegin(Vec3) override {}
    void OnTouchMove(Vec3) override {}
    void OnTouchEnd() override {}
    // The pointers belong to the handler base class; the getters in these fakes expose them so a
    // test can compare them with the world's own objects.
    IStage* Stage() const { return _stage; }
    ICommand* Command() const { return _command; }
};
struct FakeConnectHandler final : ConnectHandler {
    void OnConnected(Crood) override {}
    void OnUnconnected() override {}
    void OnSelected() override {}
    IStageLine* StageLine() const { return _stageLine; }
};
struct FakeMergeHandler final : MergeHandler {
    void OnMerge(const std::vector<Crood>&) override {}
    IStageNode* StageNode() const { return _stageNode; }
};
struct FakeFallHandler final : FallHandler {
    void OnFall(const std::vector<Crood>&) override {}
    IStageMatrix* StageMatrix() const { return _stageMatrix; }
};
struct FakeHitHandler final : HitHandler {
    void OnHit() override {}
    void OnUnHit() override {}
    IAudio* Audio() const { return _audio; }
};
struct FakePostHandler final : PostHandler {
    void OnPost(int, int, double, Crood, int, int) override {}
    IStage* Stage() const { return _stage; }
};
struct FakeShuffleHandler final : ShuffleHandler {
    void OnShuffle() override {}
    IStage* Stage() const { return _stage; }
};
struct FakeFilterHandler final : FilterHandler {
    void OnFilter(int) override {}
    IStage* Stage() const { return _stage; }
};
struct FakeDoubleHandler final : DoubleHandler {
    void OnDouble() override {}
    IStage* Stage() const { return _stage; }
};
struct FakeCrashHandler final : CrashHandler {
    void OnCrash(Crood) override {}
    IStage* Stage() const { return _stage; }
};

// The platform services on virtual time, the board's real controllers and fakes for everyone else.
class BoardWorld : public test::VirtualTime {
public:
    explicit BoardWorld(std::filesystem::path assets, int width = 1080, int height = 1920)
        : camera(width, height), uiCamera(width, height), loader(std::move(assets), nullptr) {
        // The registry also holds itself, so a class that needs to look services up later can be
        // given it like any other service.
        registry.BindInstance<ServiceRegistry>(registry);
        registry.BindInstance<EventBus>(bus);
        registry.BindInstance<FrameScheduler>(scheduler);
        registry.BindInstance<IClock>(clock);
        registry.BindInstance<Random>(random);
        registry.BindInstance<Tweener>(tweener);
        registry.BindInstance<Pointer>(pointer);
        registry.BindInstance<UiInput>(uiInput);
        registry.BindInstance<SceneRoots>(roots);
        registry.BindInstance<AssetLoader>(loader);
        registry.BindInstance<ITheme>(theme);
        registry.BindInstance<ILevel>(level);
        registry.BindInstance<IAudio>(audio);
        registry.BindInstance<ICommand>(command);
        registry.BindInstance<IGlobal>(global);
        registry.BindInstance<TouchHandler>(touchHandler);
        registry.BindInstance<ConnectHandler>(connectHandler);
        registry.BindInstance<MergeHandler>(mergeHandler);
        registry.BindInstance<FallHandler>(fallHandler);
        registry.BindInstance<HitHandler>(hitHandler);
        registry.BindInstance<PostHandler>(postHandler);
        registry.BindInstance<ShuffleHandler>(shuffleHandler);
        registry.BindInstance<FilterHandler>(filterHandler);
        registry.BindInstance<DoubleHandler>(doubleHandler);
        registry.BindInstance<CrashHandler>(crashHandler);
        // These are bound by type, not as instances: the registry creates the game's own
        // controllers, and the tests run the real board logic against the fakes above.
        registry.Bind<ICamera, CameraController>();
        registry.Bind<INode, NodeController>();
        registry.Bind<ILine, LineController>();
        registry.Bind<IResolution, ResolutionController>();
        registry.Bind<ITouch, TouchController>();
        registry.Bind<IStage, StageController>();
    }

    // The optional services of a full game; left unbound, the board skips them.
    void BindOptional() {
        // Call this before StartBoard, so the services are already registered when the controllers
        // are first asked for.
        registry.BindInstance<IGameUI>(gameUI);
        registry.BindInstance<IEffect>(effect);
    }

    // Board tests count in milliseconds, as the board's own durations do.
    void RunFor(int ms) { VirtualTime::RunFor(ms / 1000.0); }
    void Await(Task<void>& task) {
        // A finished task costs no frame. The limit of 10000 frames ends the loop for a task that
        // never completes, so a broken animation cannot hang the test run.
        for (int i = 0; i < 10000 && !task.IsDone(); ++i) Frame();
        task.Get();
    }

    // Preloads the pools and the backdrop as the game does, then builds the board from `cells`.
    StageController& StartBoard(std::vector<NodeDb> cells, int rows = 7) {
        // The cells go into the level first, because the board takes its data from there. `rows`
        // sizes the pools: the usual 7 gives 35 cells in 5 columns.
        level.data = std::move(cells);
        // All four preloads are started before the first is awaited, so they share the same
        // frames. Init comes after the last one, when the pools, backdrop and theme are ready for
        // the stage to use.
        auto node = registry.Get<INode>().PreLoad(rows * 5, 5, 5, rows);
        auto line = registry.Get<ILine>().PreLoad(rows * 5, 5, rows, 5);
        auto backdrop = registry.Get<IResolution>().PreLoad();
        auto themed = theme.PreLoad();
        Await(node);
        Await(line);
        Await(backdrop);
        Await(themed);
        Stage().Init();
        return Stage();
    }

    // Tests need more than the interfaces offer, so these getters cast to the real class. The cast
    // is to a reference and throws std::bad_cast if another class was bound.
    StageController& Stage() { return dynamic_cast<StageController&>(registry.Get<IStage>()); }
    NodeController& Nodes() { return dynamic_cast<NodeController&>(registry.Get<INode>()); }
    LineController& Lines() { return dynamic_cast<LineController&>(registry.Get<ILine>()); }
    ResolutionController& Resolution() { return dynamic_cast<ResolutionController&>(registry.Get<IResolution>()); }
    TouchController& Touch() { return dynamic_cast<TouchController&>(registry.Get<ITouch>()); }

    EventBus bus;
    // A fixed seed makes the random choices the same in each run.
    Random random{7};
    // Members are built in the order written here, and several take earlier ones: the roots need
    // both nodes and both cameras, the input needs the UI node and its camera, and the theme needs
    // the loader. Keep that order when adding a service.
    Node world{"World"};
    Node ui{"UI"};
    GameCamera camera;
    pm::UICamera uiCamera;
    SceneRoots roots{world, ui, camera, uiCamera};
    AssetLoader loader;
    Pointer pointer;
    UiInput uiInput{ui, uiCamera};
    FakeTheme theme{loader};
    FakeLevel level;
    FakeAudio audio;
    FakeCommand command;
    FakeGameUI gameUI;
    FakeEffect effect;
    FakeGlobal global;
    FakeTouchHandler touchHandler;
    FakeConnectHandler connectHandler;
    FakeMergeHandler mergeHandler;
    FakeFallHandler fallHandler;
    FakeHitHandler hitHandler;
    FakePostHandler postHandler;
    FakeShuffleHandler shuffleHandler;
    FakeFilterHandler filterHandler;
    FakeDoubleHandler doubleHandler;
    FakeCrashHandler crashHandler;
    // Last, so the controllers go before the services they use.
    ServiceRegistry registry;
};

// A board from values in flat-index order (rows from the bottom); kinds default to plain tiles.
inline std::vector<NodeDb> Cells(const std::vector<int>& values, const std::vector<int>& kinds = {}) {
    std::vector<NodeDb> cells;
    // A list of kinds shorter than the values is filled up with 0: values {4, 5} with kinds {1}
    // give the cells {4, 1} and {5, 0}.
    for (size_t i = 0; i < values.size(); ++i) cells.push_back({values[i], i < kinds.size() ? kinds[i] : 0});
    return cells;
}

}  // namespace pm::boardtest
