#include "engine/platform/Engine.h"

#include "tests/support/LocalHttpServer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace pm {
namespace {

using namespace std::chrono_literals;

EngineOptions Headless() {
    EngineOptions options;
    options.headless = true;
    options.width = 108;
    options.height = 192;
    options.assetRoot = std::filesystem::path(PM_BINARY_DIR) / "assets";
    return options;
}

// A server that holds every request until the test ends.
class SilentServer {
public:
    SilentServer() {
        _server.Routes().Get("/never", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(_mutex);
            _wake.wait_for(lock, 20s, [this] { return _stopping; });
            res.set_content("late", "text/plain");
        });
        _server.Start();
    }
    ~SilentServer() {
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
        }
        _wake.notify_all();
        _server.Stop();
    }
    std::string Url() const { return _server.BaseUrl() + "/never"; }

private:
    test::LocalHttpServer _server;
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _stopping = false;
};

// Headless frames wait for replies so the network looks instant on virtual time, but a server that
// does not answer must not hold every frame for the request's whole time-out.
TEST(EngineTest, ASilentServerHoldsHeadlessFramesOnlyBrieflyAndIsCancelledAtTheEnd) {
    SilentServer server;
    Engine engine(Headless());
    auto request = engine.Http().Get(server.Url(), {}, 10s);
    for (int frame = 0; frame < 30; ++frame) engine.Frame(false);
    EXPECT_FALSE(request->IsDone());
    EXPECT_NEAR(engine.Clock().RunTime(), 0.5, 1e-9);

    engine.CancelPendingWork();
    EXPECT_TRUE(request->IsDone());
    EXPECT_NE(request->Error().find("aborted"), std::string::npos) << request->Error();
}

}  // namespace
}  // namespace pm
