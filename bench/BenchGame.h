#pragma once
// The whole game in-process, headless and offline in a fresh data folder, booted until it has started: what the
// benchmarks that drive a game frame by frame start from.
#include "tests/support/HeadlessGame.h"
#include "tests/support/TempDir.h"

namespace pm::bench {

class BenchGame {
public:
    // Throws when the game does not start; the first start's tutorial is still showing.
    explicit BenchGame(int width = 1080, int height = 1920);

    test::HeadlessGame& Game() { return _game; }
    Engine& GetEngine() { return _game.GetEngine(); }
    template <class T>
    T& Get() {
        return _game.Get<T>();
    }

private:
    test::TempDir _data;
    test::HeadlessGame _game;
};

}  // namespace pm::bench
