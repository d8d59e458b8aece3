#pragma once
// The whole game in-process: headless engine, boot, frames on virtual time, input through the pointer.
#include "engine/platform/Engine.h"
#include "game/shell/Boot.h"
#include "game/shell/Crood.h"
#include "game/shell/Settings.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pm::test {

class HeadlessGame {
public:
    HeadlessGame(const std::filesystem::path& dataFolder, Settings settings = {}, int width = 1080, int height = 1920,
                 uint64_t seed = 1);
    ~HeadlessGame();

    Engine& GetEngine() { return *_engine; }
    Boot& GetBoot() { return *_boot; }
    ServiceRegistry& Registry() { return *_boot->Core(); }
    template <class T>
    T& Get() {
        return Registry().Get<T>();
    }

    void Frames(int n);
    // Runs frames until `done` holds; false if it still does not after `maxFrames`.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 3600);
    // Runs until "GameStart" has been published, then closes the first start's tutorial through the pointer.
    bool Start();
    // Once the reward layer is open, the first start pops the daily sign-in: waits up to `maxFrames` for it and
    // closes it through the pointer. False when it did not come.
    bool CloseSignInPop(int maxFrames = 120);
    // Runs until "GameStart" has been published and leaves the tutorial as it is.
    bool StartShowingTutorial();
    // Screen point of a UI node's centre; a press and a release there.
    Vec2 ScreenPointOf(const Node& uiNode);
    void Tap(const Node& uiNode);
    // Runs until the board takes input again and has for a few frames (a move has fully played).
    bool Settle(int maxFrames = 3600);
    // Screen point of a cell's centre.
    Vec2 ScreenPoint(Crood cell);
    // Presses on the first cell, moves through the others one frame each, releases on the last.
    void Drag(const std::vector<Crood>& path);

private:
    std::unique_ptr<Engine> _engine;
    std::unique_ptr<Boot> _boot;
    Task<void> _booting;
};

// Settings that point both the reward and the time client at one local server.
inline Settings AgainstServer(const std::string& url) {
    Settings s;
    s.rewardServerUrl = url;
    s.timeServerUrl = url;
    return s;
}

}  // namespace pm::test
