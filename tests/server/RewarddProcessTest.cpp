// The built pathmerge-rewardd binary: start-up checks, exit codes and stopping on signals.
#include "tests/server/PostgresCluster.h"
#include "tests/server/RewardServerFixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

namespace pm::rewardd::test {
namespace {

// A child process running the binary with its stdout and stderr read through pipes.
class Rewardd {
public:
    // The arguments come in by value because argv points straight into their characters: execv
    // wants mutable char pointers, and these strings must stay alive until the child has called
    // it.
    explicit Rewardd(std::vector<std::string> args) {
        int out[2];
        int err[2];
        if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
        // Built before fork: the child only redirects and execs.
        std::string binary = PM_REWARDD_BINARY;
        // The list starts with the program's own path and ends with a null pointer, as execv
        // requires: {"--frobnicate"} becomes the binary, "--frobnicate", null.
        std::vector<char*> argv{binary.data()};
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        _pid = fork();
        if (_pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            dup2(err[1], STDERR_FILENO);
            close(out[0]);
            close(err[0]);
            execv(binary.c_str(), argv.data());
            // Reached only when execv failed. _exit skips the exit handlers and stdio buffers
            // copied from the test process, and 127 differs from the 0 and 2 the tests expect, so
            // a binary that cannot start fails them.
            _exit(127);
        }
        // A pipe reports its end only when every copy of its write end is closed. If the parent
        // kept these two, FirstLine and Stderr would block forever once the child had exited.
        close(out[1]);
        close(err[1]);
        _out = out[0];
        _err = err[0];
    }

    ~Rewardd() {
        // A failed ASSERT leaves a test early with the child still running, so it is killed and
        // reaped here. After Wait the pid is already released and could belong to another process,
        // hence the flag.
        if (_pid > 0 && !_waited) {
            kill(_pid, SIGKILL);
            waitpid(_pid, nullptr, 0);
        }
        close(_out);
        close(_err);
    }

    // The first line the server prints on stdout: its URL once it listens.
    std::string FirstLine() {
        // Reading one byte at a time leaves everything after the newline in the pipe, so a second
        // call returns the second line. End of output also ends the loop: a server that quits
        // before listening yields an empty string, not a hang.
        std::string line;
        char c = 0;
        while (read(_out, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }

    void Signal(int signal) { kill(_pid, signal); }
    pid_t Pid() const { return _pid; }

    // Waits for the exit and returns the exit status (-1 when it did not exit normally).
    int Wait() {
        // A child that dies of an unhandled SIGTERM did not exit normally and gives -1, so
        // expecting 0 after a signal also proves that the server handled it.
        int status = 0;
        waitpid(_pid, &status, 0);
        _waited = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // What stderr holds right now, without waiting for the end.
    std::string StderrSoFar() {
        std::string text;
        char buffer[4096];
        // The zero timeout makes poll return at once when nothing is waiting, so the read below
        // never blocks.
        pollfd entry{_err, POLLIN, 0};
        while (poll(&entry, 1, 0) > 0) {
            auto n = read(_err, buffer, sizeof(buffer));
            // Once the child has closed its end, poll keeps reporting the pipe as ready while read
            // returns 0; without this break the loop would spin forever.
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
        }
        return text;
    }

    // Blocks until the child has closed stderr, so call it after Wait; what was written before the
    // exit stays in the pipe. Text already taken by StderrSoFar is not returned again.
    std::string Stderr() {
        std::string text;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = read(_err, buffer, sizeof(buffer))) > 0) text.append(buffer, static_cast<size_t>(n));
        return text;
    }

private:
    pid_t _pid = -1;
    int _out = -1;
    int _err = -1;
    bool _waited = false;
};

TEST(RewarddProcessTest, InvalidSetupExitsWith2AndSaysWhy) {
    pm::test::TempDir dir;
    // This one file serves several cases: as a configuration it has an empty currency list, as a
    // key file its 22 characters are not a 16-byte key, and as a token file its first line names
    // no operator.
    std::ofstream(dir / "bad.json") << R"({"mulit_currency": []})";
    std::ofstream(dir / "settings.json") << R"({"rewardKey": "short"})";
    // Each case pairs the arguments with a fragment that stderr must contain. The two HOST:PORT
    // cases lack a port and exceed the highest port, 65535; the rejected --key has 10 bytes where
    // 16 are needed.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--config", (dir / "bad.json").string()}, "at least one currency"},
        {{"--config", (dir / "missing.json").string()}, "cannot be read"},
        {{"--listen", "127.0.0.1"}, "is not HOST:PORT"},
        {{"--listen", "127.0.0.1:99999"}, "is not HOST:PORT"},
        {{"--key", "0123456789"}, "16 bytes"},
        {{"--settings", (dir / "settings.json").string()}, "16 bytes"},
        {{"--frobnicate"}, "frobnicate"},
        {{"--listen", "0.0.0.0:0"}, "--allow-remote"},
        {{"--listen", "[::]:0"}, "--allow-remote"},
        {{"--key-file", (dir / "missing.key").string()}, "cannot be read"},
        {{"--key-file", (dir / "bad.json").string()}, "16 bytes"},
        {{"--key-file", (dir / "bad.json").string(), "--key", "0123456789abcdef"}, "excludes"},
        {{"--admin-listen", "127.0.0.1:0"}, "no token, no console"},
        {{"--admin-listen", "0.0.0.0:0", "--admin-token-file", (dir / "bad.json").string()}, "--allow-remote"},
        {{"--admin-listen", "127.0.0.1:0", "--admin-token-file", (dir / "bad.json").string()}, "bad.json:1: an operator name"},
        {{"--admin-token-file", (dir / "bad.json").string()}, "requires --admin-listen"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(args.front() + " " + args.back());
        // The cases are const, so the database path is added to a copy. Each run gets a usable
        // path, which leaves the case's own arguments as the reason for exit code 2.
        auto withDb = args;
        withDb.insert(withDb.end(), {"--db", (dir / "reviews.db").string()});
        Rewardd process(withDb);
        EXPECT_EQ(process.Wait(), 2);
        EXPECT_NE(process.Stderr().find(message), std::string::npos);
    }
    // Checked after all the runs: a setup must be refused before the database file is created.
    EXPECT_FALSE(std::filesystem::exists(dir / "reviews.db"));
}

TEST(RewarddProcessTest, ServesAndStopsCleanlyOnSigintAndSigterm) {
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        pm::test::TempDir dir;
        std::ofstream(dir / "settings.json") << R"({"rewardKey": "0123456789abcdef", "ads": {}})";
        // Port 0 lets the system pick a free port, so tests do not collide; the real port is known
        // only from the printed URL.
        Rewardd process({"--listen", "127.0.0.1:0", "--db", (dir / "reviews.db").string(), "--settings",
                         (dir / "settings.json").string()});
        auto url = process.FirstLine();
        // rfind with position 0 can match only at the start, so this tests for a prefix and leaves
        // the port open.
        ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;

        httplib::Client client(url);
        auto request = ValidSubmit();
        auto result = client.Post("/submitV2", Encrypt(request.dump(), "0123456789abcdef"), "text/plain");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200);
        // Encrypted without naming the configured key, the same request must be refused. This
        // shows that the key from the settings file replaced the one the server uses in the tests
        // that set none.
        auto wrongKey = client.Post("/submitV2", Encrypt(request.dump()), "text/plain");
        ASSERT_TRUE(wrongKey);
        EXPECT_EQ(wrongKey->status, 400);

        process.Signal(signal);
        EXPECT_EQ(process.Wait(), 0);
        auto log = process.Stderr();
        EXPECT_NE(log.find(signal == SIGINT ? "SIGINT: stopping" : "SIGTERM: stopping"), std::string::npos) << log;
        EXPECT_NE(log.find("stopped"), std::string::npos) << log;
        // The store is opened here only after the process has ended. One row means that the
        // accepted request survived the stop and the refused one left nothing behind.
        EXPECT_EQ(SqliteReviewStore(dir / "reviews.db").Count(), 1);
    }
}

TEST(RewarddProcessTest, TheKeyFromAFileNeverShowsInTheProcessList) {
    pm::test::TempDir dir;
    const std::string key = "fedcba9876543210";
    // The newline makes the file 17 bytes long while the key has 16, so the 200 below also shows
    // that the line end is not taken as part of the key.
    std::ofstream(dir / "key") << key << "\n";
    Rewardd process({"--listen", "127.0.0.1:0", "--db", (dir / "reviews.db").string(), "--key-file",
                     (dir / "key").string()});
    auto url = process.FirstLine();
    ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;

    // On Linux this file holds the process's arguments separated by zero bytes, so it is read
    // whole and unformatted, not line by line.
    std::ifstream cmdline("/proc/" + std::to_string(process.Pid()) + "/cmdline", std::ios::binary);
    std::string arguments((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    // Finding the option first proves that the real argument list was read; on an empty read the
    // check for the missing key would pass without meaning anything.
    EXPECT_NE(arguments.find("--key-file"), std::string::npos);
    EXPECT_EQ(arguments.find(key), std::string::npos);

    httplib::Client client(url);
    auto result = client.Post("/submitV2", Encrypt(ValidSubmit().dump(), key), "text/plain");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    process.Signal(SIGTERM);
    EXPECT_EQ(process.Wait(), 0);
}

// Waits until the log the process has written so far holds the text (the log is read through a pipe).
bool LogShows(Rewardd& process, std::string& log, const std::string& text) {
    // Gives up after 200 rounds of 10 ms, about two seconds. StderrSoFar empties the pipe, so the
    // caller passes the same log to successive calls to keep earlier text. Waiting twice for the
    // same message would therefore succeed at once on the first occurrence.
    for (int i = 0; i < 200 && log.find(text) == std::string::npos; ++i) {
        log += process.StderrSoFar();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return log.find(text) != std::string::npos;
}

TEST(RewarddProcessTest, SighupTakesAGoodConfigurationAndKeepsTheOldOneForABrokenOne) {
    pm::test::TempDir dir;
    std::ifstream sample(SampleConfigPath());
    auto document = nlohmann::ordered_json::parse(sample);
    std::ofstream(dir / "config.json") << document.dump();
    Rewardd process({"--listen", "127.0.0.1:0", "--db", (dir / "reviews.db").string(), "--config",
                     (dir / "config.json").string()});
    auto url = process.FirstLine();
    ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;
    httplib::Client client(url);
    // Asks the running server for its configuration on each call, so the result shows what it
    // serves now and not what the file says. A request without an answer gives an empty name,
    // which matches no expectation.
    auto firstItem = [&] {
        auto result = client.Post("/mulitConfigV2", Encrypt(ValidConfigRequest().dump()), "text/plain");
        return result ? Decrypt(result->body)["data"]["mulit_currency"][0]["item_configs"][0]["item_name"] : "";
    };
    EXPECT_EQ(firstItem(), "pp_10");

    document["mulit_currency"][0]["item_configs"][0]["item_name"] = "pp_10_new";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the signal makes the server read it.
    std::ofstream(dir / "config.json", std::ios::trunc) << document.dump();
    process.Signal(SIGHUP);
    std::string log;
    // A signal is handled at some later moment; without waiting for the log line the next request
    // could still get the old name.
    ASSERT_TRUE(LogShows(process, log, "SIGHUP: configuration reloaded")) << log;
    EXPECT_EQ(firstItem(), "pp_10_new");

    // The text breaks off inside the array and is not valid JSON. The name must then stay
    // "pp_10_new", the last good configuration, and not fall back to "pp_10" from the start.
    std::ofstream(dir / "config.json", std::ios::trunc) << R"({"mulit_currency": [)";
    process.Signal(SIGHUP);
    ASSERT_TRUE(LogShows(process, log, "SIGHUP: configuration kept, the new one is invalid")) << log;
    EXPECT_EQ(firstItem(), "pp_10_new");

    process.Signal(SIGTERM);
    EXPECT_EQ(process.Wait(), 0);
}

TEST(RewarddProcessTest, TheAdminListenerServesHealthBesideTheGame) {
    pm::test::TempDir dir;
    std::ofstream(dir / "tokens") << "alice:0123456789abcdef0123\n";
    Rewardd process({"--listen", "127.0.0.1:0", "--db", (dir / "reviews.db").string(), "--admin-listen",
                     "127.0.0.1:0", "--admin-token-file", (dir / "tokens").string()});
    auto url = process.FirstLine();
    // With an admin listener the server prints a second line, so the order of these two calls
    // decides which address is which.
    auto admin = process.FirstLine();
    ASSERT_EQ(admin.rfind("admin http://127.0.0.1:", 0), 0u) << admin;
    httplib::Client game(url);
    ASSERT_EQ(game.Post("/submitV2", Encrypt(ValidSubmit().dump()), "text/plain")->status, 200);
    // Drops the six characters of "admin " and leaves the plain URL.
    httplib::Client console(admin.substr(6));
    auto health = console.Get("/healthz");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->body, "ok\n");
    // A worker counts a request just after answering it, so the count may lag the answer a moment.
    std::string metrics;
    for (int i = 0; i < 200 && metrics.find(R"(route="/submitV2",status="200"} 1)") == std::string::npos; ++i) {
        auto result = console.Get("/metrics");
        ASSERT_TRUE(result);
        metrics = result->body;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The loop waits for the route and status alone; this check adds the listener label, so a
    // count booked under another listener fails here.
    EXPECT_NE(metrics.find(R"(listener="game",route="/submitV2",status="200"} 1)"), std::string::npos) << metrics;
    process.Signal(SIGINT);
    EXPECT_EQ(process.Wait(), 0);
}

TEST(RewarddProcessTest, TwoProcessesOnOnePostgresServeOneGame) {
    // Without a PostgreSQL installation the test is reported as skipped, not failed.
    if (!PostgresCluster::BinDir()) GTEST_SKIP() << "PostgreSQL is not installed (Debian package postgresql)";
    auto db = PostgresCluster::Shared().NewDatabase();
    pm::test::TempDir dir;
    std::ofstream(dir / "tokens") << "alice:0123456789abcdef0123\n";
    Rewardd first({"--listen", "127.0.0.1:0", "--db", db});
    Rewardd second({"--listen", "127.0.0.1:0", "--db", db, "--admin-listen", "127.0.0.1:0", "--admin-token-file",
                    (dir / "tokens").string()});
    // Only the second process has a console, so its game URL must be read here before the admin
    // line is read from it.
    httplib::Client one(first.FirstLine());
    httplib::Client two(second.FirstLine());
    auto admin = second.FirstLine();

    auto accepted = one.Post("/submitV2", Encrypt(ValidSubmit().dump()), "text/plain");
    ASSERT_TRUE(accepted);
    auto id = Decrypt(accepted->body)["data"]["reviewId"].get<std::string>();
    // The same request goes to the other process, which can know of the pending cash-out only
    // through the shared database. A different device is accepted below and gets its own review
    // id.
    auto repeat = two.Post("/submitV2", Encrypt(ValidSubmit().dump()), "text/plain");
    ASSERT_TRUE(repeat);
    EXPECT_EQ(Decrypt(repeat->body)["msg"], "a cash-out of this item for this account is already pending");
    auto other = ValidSubmit();
    other["deviceId"] = "device-2";
    auto secondId = Decrypt(two.Post("/submitV2", Encrypt(other.dump()), "text/plain")->body)["data"]["reviewId"];
    EXPECT_NE(secondId, id);

    // The console of the second process shows what the first one took.
    httplib::Client console(admin.substr(6));
    auto login = console.Post("/login", {{"Origin", admin.substr(6)}}, httplib::Params{{"token", "0123456789abcdef0123"}});
    ASSERT_TRUE(login);
    auto cookie = login->get_header_value("Set-Cookie");
    // Only the part before the first semicolon goes back to the server: "a=b; Path=/" is sent as
    // "a=b", since the rest are instructions to the browser.
    auto page = console.Get(("/reviews/" + id).c_str(), {{"Cookie", cookie.substr(0, cookie.find(';'))}});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("jane.doe@example.com"), std::string::npos);

    first.Signal(SIGTERM);
    second.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_EQ(second.Wait(), 0);
    // The token was used for the login above, and it must not have reached the log by the time the
    // process ended.
    EXPECT_EQ(second.Stderr().find("0123456789abcdef0123"), std::string::npos);
}

TEST(RewarddProcessTest, ARemoteListenerNeedsItsFlagAndWarnsOfPlainHttp) {
    pm::test::TempDir dir;
    // The same address without --allow-remote is among the setups refused with exit code 2. With
    // the flag the server starts, and plain HTTP earns a warning instead of an error.
    Rewardd process({"--listen", "0.0.0.0:0", "--allow-remote", "--db", (dir / "reviews.db").string()});
    auto url = process.FirstLine();
    EXPECT_EQ(url.rfind("http://0.0.0.0:", 0), 0u) << url;
    process.Signal(SIGTERM);
    EXPECT_EQ(process.Wait(), 0);
    EXPECT_NE(process.Stderr().find("warning: the wire is plain HTTP"), std::string::npos);
}

}  // namespace
}  // namespace pm::rewardd::test
