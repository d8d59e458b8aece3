#include "bench/BenchGame.h"

#include <stdexcept>

namespace pm::bench {
namespace {

// Nobody listens there: the reward layer stays closed and no frame waits on a peer.
Settings Offline() {
    Settings settings;
    settings.rewardServerUrl = settings.timeServerUrl = "http://127.0.0.1:9";
    return settings;
}

}  // namespace

BenchGame::BenchGame(int width, int height) : _game(_data.Path(), Offline(), width, height) {
    if (!_game.StartShowingTutorial()) throw std::runtime_error("the benchmark's game did not start");
}

}  // namespace pm::bench
