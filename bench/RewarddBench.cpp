// Requests per second that pathmerge-rewardd answers on loopback, with the server running in-process.
#include "engine/io/Crypto.h"
#include "server/RequestLog.h"
#include "server/SqliteReviewStore.h"
#include "server/RewardConfig.h"
#include "server/RewardServer.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace pm::rewardd {
namespace {

// The server is constructed with this key and the request bodies are encrypted with it; the two
// must agree or the server cannot read the requests.
constexpr const char* kKey = "Qw7rTp2Lm9Zc4Vb8";

// One server over the sample configuration for the whole run; its log goes to /dev/null as the real
// one goes to stderr, and its reviews to a scratch file.
class BenchServer {
public:
    // A function-local static is built on the first call, and the language makes other threads
    // wait meanwhile, so four benchmark threads arriving together still get one server. It is
    // destroyed at program exit.
    static BenchServer& Instance() {
        static BenchServer server;
        return server;
    }

    int Port() const { return _port; }

private:
    BenchServer()
        : _dbFile(std::filesystem::temp_directory_path() / ("rewardd-bench-" + std::to_string(getpid()) + ".db")),
          _logFile("/dev/null"),
          _log(_logFile),
          _config(RewardConfig::Load(PM_SOURCE_DIR "/assets/rewardd/config.json")),
          _store(_dbFile),
          _server(_config, _store, kKey, _log, _metrics) {
        // Port 0 asks the system for a free port, and Bind returns the one it got. This happens
        // before the thread starts, so Port() is already right when Instance() returns.
        _port = _server.Bind("127.0.0.1", 0);
        _thread = std::thread([this] { _server.Serve(); });
    }

    ~BenchServer() {
        // Stop must come before join, because join waits for Serve to return. The store is still
        // open while its files are unlinked, as members are destroyed only after this body.
        _server.Stop();
        _thread.join();
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(_dbFile.string() + suffix);
    }

    // Members are initialised in the order declared here, whatever the constructor's list says.
    // The log takes the log file, and the server takes the configuration, store, log and metrics,
    // so each must stay below what it uses.
    std::filesystem::path _dbFile;
    std::ofstream _logFile;
    RequestLog _log;
    RewardConfig _config;
    SqliteReviewStore _store;
    Metrics _metrics;
    RewardServer _server;
    std::thread _thread;
    int _port = 0;
};

std::string Encrypted(const char* json) {
    return Crypto::Base64Encode(Crypto::AesEncrypt(nlohmann::json::parse(json).dump(), kKey));
}

// Each iteration's body comes from makeBody(i), as every device may only submit a few times an hour.
template <typename MakeBody>
void Run(benchmark::State& state, const char* path, MakeBody makeBody) {
    // Each benchmark thread runs this function and so has its own client. With keep-alive its
    // requests can reuse one connection instead of opening one each time.
    httplib::Client client("127.0.0.1", BenchServer::Instance().Port());
    client.set_keep_alive(true);
    // Turns off Nagle's algorithm, which could hold back small writes and add waiting to the
    // measured time.
    client.set_tcp_nodelay(true);
    int64_t i = 0;
    for (auto _ : state) {
        // Each thread numbers its requests from its own range: thread 0 starts at 0 and thread 3
        // at 300,000,000. The ranges stay apart below 100 million iterations.
        auto result = client.Post(path, makeBody(state.thread_index() * 100'000'000 + i++), "text/plain");
        // The result is empty when no reply came at all, so it has to be tested before its status
        // is read.
        if (!result || result->status != 200) {
            state.SkipWithError("request failed");
            break;
        }
        benchmark::DoNotOptimize(result->body.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_RewarddConfig(benchmark::State& state) {
    // Encrypted once and shared by the threads; each request sends a copy of the same body.
    static const auto body = Encrypted(R"({"gameId": "Pathmerge", "system": "android",
        "packageName": "com.pathmerge.game", "deviceId": "bench", "idfa": "bench", "channel": "organic"})");
    Run(state, "/mulitConfigV2", [](int64_t) { return body; });
}
// Real time is used because much of the work happens on the server's threads, which the client's
// CPU time would not show.
BENCHMARK(BM_RewarddConfig)->UseRealTime()->Threads(1)->Threads(4);

void BM_RewarddSubmit(benchmark::State& state) {
    static const auto request = nlohmann::json::parse(R"({"gameId": "Pathmerge", "packageName": "com.pathmerge.game",
        "system": "android", "deviceId": "bench", "idfa": "bench",
        "cashInfo": {"amount": 12.5, "paypalAccount": "bench@example.com", "email": "bench@example.com",
                     "itemName": "pp_10", "itemValue": 10, "itemCurrency": "PayPal"},
        "achievement": {"RDM_active_day": "3"}})");
    // The copy, the JSON text and the encryption run inside the timed loop, so this figure
    // includes the cost of making the request.
    Run(state, "/submitV2", [](int64_t i) {
        auto body = request;
        body["deviceId"] = "bench-" + std::to_string(getpid()) + "-" + std::to_string(i);
        return Crypto::Base64Encode(Crypto::AesEncrypt(body.dump(), kKey));
    });
}
BENCHMARK(BM_RewarddSubmit)->UseRealTime();

}  // namespace
}  // namespace pm::rewardd
