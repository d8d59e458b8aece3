// Cash-out submissions per second and their 99th-percentile latency through whole pathmerge-rewardd
// processes: one on SQLite, and one and four sharing one PostgreSQL (a cluster started for the run,
// with PostgreSQL's default durability). 16 clients with keep-alive connections spread over the processes.
#include "engine/io/Crypto.h"
#include "tests/server/PostgresCluster.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace pm::rewardd {
namespace {

constexpr const char* kKey = "Qw7rTp2Lm9Zc4Vb8";
constexpr int kClients = 16;
constexpr int kSubmitsPerClient = 250;

// One pathmerge-rewardd child on a free loopback port; killed with SIGTERM when it goes.
class Process {
public:
    // Starts the child with its standard output on a pipe and waits for its first line, which must
    // be its URL. Port 0 lets the system choose the port, so the address can be learned only this
    // way.
    explicit Process(const std::string& db) {
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe failed");
        std::string binary = PM_BINARY_DIR "/pathmerge-rewardd";
        std::vector<std::string> args = {binary, "--listen", "127.0.0.1:0", "--db", db};
        std::vector<char*> argv;
        // execv wants writable pointers and a closing null. The pointers lead into args, which
        // must not change after this. All of it is prepared before the fork, leaving the child
        // little to do before it becomes the server.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        _pid = fork();
        if (_pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, STDERR_FILENO);
            execv(binary.c_str(), argv.data());
            // Reached only if execv failed. _exit skips the exit handlers and stream buffers
            // copied from the parent. The pipe then closes without a line, and the parent throws
            // because the URL is empty.
            _exit(127);
        }
        // The parent must drop its copy of the write end, or the read below would never see end of
        // file if the child died before printing a line.
        close(out[1]);
        char c = 0;
        while (read(out[0], &c, 1) == 1 && c != '\n') _url += c;
        close(out[0]);
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        if (_url.rfind("http://", 0) != 0) throw std::runtime_error("pathmerge-rewardd did not start");
    }
    ~Process() {
        // Waiting after the signal reaps the child and ensures it has ended before the caller
        // removes the database files.
        kill(_pid, SIGTERM);
        waitpid(_pid, nullptr, 0);
    }
    const std::string& Url() const { return _url; }

private:
    pid_t _pid = -1;
    std::string _url;
};

std::string SubmitBody(int client, int i) {
    auto request = nlohmann::json::parse(R"({"gameId": "Pathmerge", "packageName": "com.pathmerge.game",
        "system": "android", "idfa": "bench",
        "cashInfo": {"amount": 12.5, "paypalAccount": "bench@example.com", "email": "bench@example.com",
                     "itemName": "pp_10", "itemValue": 10, "itemCurrency": "PayPal"},
        "achievement": {"RDM_active_day": "3"}})");
    // The client and its counter make the id unique within one load: client 3's eighth submission
    // ends in "-3-7".
    request["deviceId"] = "load-" + std::to_string(getpid()) + "-" + std::to_string(client) + "-" + std::to_string(i);
    return Crypto::Base64Encode(Crypto::AesEncrypt(request.dump(), kKey));
}

// Starts one process per entry of dbs, so repeating an entry makes several processes share a
// database. The processes live for one iteration and have ended when this returns.
void Load(benchmark::State& state, const std::vector<std::string>& dbs) {
    for (auto _ : state) {
        std::vector<std::unique_ptr<Process>> processes;
        for (const auto& db : dbs) processes.push_back(std::make_unique<Process>(db));
        // Sized before the threads start and never resized, so each client can append to its own
        // inner vector without a lock.
        std::vector<std::vector<double>> latencies(kClients);
        std::atomic<int> failures{0};
        // The process constructor returns only after a URL was printed, so start-up time is not
        // counted.
        auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c) {
            // The client number is captured by value because the loop goes on changing it. The
            // rest is captured by reference and stays alive until the threads are joined.
            clients.emplace_back([&, c] {
                // Clients are dealt out in turn: with four processes, client 5 goes to process 1,
                // and each process serves four clients.
                httplib::Client client(processes[static_cast<size_t>(c) % processes.size()]->Url());
                client.set_keep_alive(true);
                client.set_tcp_nodelay(true);
                for (int i = 0; i < kSubmitsPerClient; ++i) {
                    // Made before the clock is read, so encryption is not part of the latency,
                    // though it does count towards the elapsed time of the whole load.
                    auto body = SubmitBody(c, i);
                    auto sent = std::chrono::steady_clock::now();
                    auto result = client.Post("/submitV2", body, "text/plain");
                    std::chrono::duration<double, std::milli> taken = std::chrono::steady_clock::now() - sent;
                    // A failed request still records its time, so the lists keep their full
                    // length; the count of failures marks the run as failed below.
                    if (!result || result->status != 200) ++failures;
                    latencies[static_cast<size_t>(c)].push_back(taken.count());
                }
            });
        }
        for (auto& t : clients) t.join();
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        if (failures) state.SkipWithError("some submissions failed");

        std::vector<double> all;
        for (const auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
        std::sort(all.begin(), all.end());
        state.counters["submits_per_s"] = static_cast<double>(all.size()) / elapsed.count();
        // 16 clients with 250 submissions give 4,000 sorted times, so the median is read at index
        // 2000 and the 99th percentile at 4000 * 99 / 100 = 3960. Multiplying before dividing
        // keeps the integer arithmetic exact.
        state.counters["p50_ms"] = all[all.size() / 2];
        state.counters["p99_ms"] = all[all.size() * 99 / 100];
    }
}

void BM_RewarddLoadSqlite(benchmark::State& state) {
    auto file = std::filesystem::temp_directory_path() / ("rewardd-load-" + std::to_string(getpid()) + ".db");
    Load(state, {file.string()});
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
}
// One iteration is already 4,000 submissions. UseManualTime makes the library take the time that
// Load sets, which leaves out starting and stopping the processes.
BENCHMARK(BM_RewarddLoadSqlite)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RewarddLoadPostgres(benchmark::State& state) {
    if (!test::PostgresCluster::BinDir()) {
        state.SkipWithError("PostgreSQL is not installed");
        return;
    }
    // Static, so the runs with one and with four processes share a cluster, while each asks it for
    // a new database.
    static test::PostgresCluster cluster;
    auto db = cluster.NewDatabase();
    // The same database repeated once per process: an argument of 4 gives four servers on one
    // database.
    Load(state, std::vector<std::string>(static_cast<size_t>(state.range(0)), db));
}
BENCHMARK(BM_RewarddLoadPostgres)->Arg(1)->Arg(4)->ArgName("processes")->Iterations(1)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pm::rewardd
