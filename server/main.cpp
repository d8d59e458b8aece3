// pathmerge-rewardd: serves the reward configuration, cash-out requests and the time to the game.
#include "server/AdminServer.h"
#include "server/ListenAddress.h"
#include "server/OperatorAccess.h"
#include "server/RequestLog.h"
#include "server/ReviewStore.h"
#include "server/RewardConfig.h"
#include "server/RewardServer.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>
#include <spdlog/fmt/fmt.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <pthread.h>
#include <thread>
#include <vector>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using pm::rewardd::ListenAddress;
using pm::rewardd::RequestLog;

// Stands when no key option is given, and also when a settings file has no "rewardKey".
constexpr const char* kDefaultKey = "Qw7rTp2Lm9Zc4Vb8";
constexpr int kExitFailure = 1;
// For a bad command line or setup found before the server is built; failures after that, such as a
// port already taken, end with kExitFailure.
constexpr int kExitUsage = 2;

// Next to the built binary (build/rewardd/config.json), else where `cmake --install` puts it.
fs::path DefaultConfigPath() {
    // With the error_code overload a failed lookup does not throw; the relative path below is used
    // instead.
    std::error_code error;
    auto folder = fs::read_symlink("/proc/self/exe", error).parent_path();
    if (error) return "rewardd/config.json";
    auto beside = folder / "rewardd" / "config.json";
    auto installed = folder.parent_path() / "share" / "pathmerge" / "rewardd" / "config.json";
    // The installed file is chosen just when it exists and the one beside the binary does not. If
    // neither exists, the path beside the binary is returned and loading it reports the problem
    // later.
    return fs::exists(beside) || !fs::exists(installed) ? beside : installed;
}

// The game's settings.json names the key "rewardKey", so one file can configure both ends.
std::string KeyFromSettings(const fs::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error(file.string() + ": cannot be read");
    // Parsing without exceptions lets the message below name the file.
    auto settings = nlohmann::json::parse(in, nullptr, false);
    if (settings.is_discarded() || !settings.is_object()) {
        throw std::runtime_error(file.string() + ": not a JSON object");
    }
    auto it = settings.find("rewardKey");
    if (it == settings.end()) return kDefaultKey;
    if (!it->is_string()) throw std::runtime_error(file.string() + ": \"rewardKey\" must be text");
    return it->get<std::string>();
}

// A key file holds the key text alone; one line break after it is allowed.
std::string KeyFromFile(const fs::path& file) {
    constexpr std::streamsize kMaxKeyFile = 1024;
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(file.string() + ": cannot be read");
    // One byte more than allowed, so that a file of exactly 1024 bytes can be told from a longer
    // one without reading the rest.
    std::string text(kMaxKeyFile + 1, '\0');
    in.read(text.data(), kMaxKeyFile + 1);
    // A file shorter than the buffer sets the stream's fail bit, but gcount() still holds the
    // number of bytes read.
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxKeyFile) throw std::runtime_error(file.string() + ": too long for a key file");
    // The order matters for a line ending of "\r\n": the "\n" goes first, which exposes the "\r".
    // A second line break stays in the text and counts towards the key's length.
    if (text.ends_with("\n")) text.pop_back();
    if (text.ends_with("\r")) text.pop_back();
    return text;
}

// A PostgreSQL URI may carry a password: the log names only where the store is.
std::string StoreName(const std::string& location) {
    auto scheme = location.find("://");
    // Without a scheme the location is a plain SQLite path and is shown whole.
    if (scheme == std::string::npos) return location;
    auto at = location.find('@', scheme);
    // Drops the user and password in front of the "@", or just the scheme when there is no "@".
    // The query part is cut below, since connection parameters can hold a password as well.
    auto rest = location.substr(at == std::string::npos ? scheme + 3 : at + 1);
    return location.substr(0, scheme + 3) + rest.substr(0, rest.find('?'));
}

// Returns nothing both for text that does not parse and for a remote address that was not allowed.
// The reason is logged here, so callers just exit.
std::optional<ListenAddress> CheckedAddress(const char* flag, const std::string& text, bool allowRemote,
                                            RequestLog& log) {
    auto address = ListenAddress::Parse(text);
    if (!address) {
        log.Write(std::string(flag) + ": \"" + text + "\" is not HOST:PORT");
    } else if (!address->IsLoopback() && !allowRemote) {
        log.Write(std::string(flag) + ": \"" + text + "\" is reachable from other machines; add --allow-remote to mean it");
        address.reset();
    }
    return address;
}

std::vector<std::string> CurrencyNames(const pm::rewardd::RewardConfig& config) {
    std::vector<std::string> names;
    // The key's spelling is that of the configuration document and has to match it.
    for (const auto& c : config.Document()["mulit_currency"]) names.push_back(c["currency"].get<std::string>());
    return names;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"pathmerge-rewardd: the reference reward server of Pathmerge"};
    std::string listen = "127.0.0.1:8787";
    std::string configFile = DefaultConfigPath().string();
    std::string dbLocation = "rewardd.db";
    std::string key = kDefaultKey;
    std::string settingsFile;
    std::string keyFile;
    std::string adminListen;
    std::string adminTokenFile;
    bool allowRemote = false;
    app.add_option("--listen", listen, "HOST:PORT to listen on; port 0 picks a free one")->capture_default_str();
    app.add_option("--config", configFile, "the reward configuration (JSON); SIGHUP reloads it")->capture_default_str();
    app.add_option("--db", dbLocation, "the reviews: an SQLite file, or a postgresql:// URI shared by several processes")
        ->capture_default_str();
    // The three key options exclude one another, so at most one of the two file loads further down
    // replaces this value.
    auto* keyOption = app.add_option("--key", key, "the 16-character key text shared with the game");
    auto* settingsOption =
        app.add_option("--settings", settingsFile, "a settings JSON file whose \"rewardKey\" is the key")
            ->excludes(keyOption);
    app.add_option("--key-file", keyFile, "a file holding the key text (kept out of the process list)")
        ->excludes(keyOption)
        ->excludes(settingsOption);
    auto* adminOption = app.add_option("--admin-listen", adminListen, "HOST:PORT of the review console, /healthz and /metrics");
    app.add_option("--admin-token-file", adminTokenFile, "the operators' tokens, one \"name:token\" a line")
        ->needs(adminOption);
    app.add_flag("--allow-remote", allowRemote, "allow listening on addresses other machines can reach");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 prints the help or the error itself and returns 0 for --help; its other codes are
        // folded into kExitUsage.
        return app.exit(e) == 0 ? 0 : kExitUsage;
    }

    RequestLog log(std::cerr);
    auto address = CheckedAddress("--listen", listen, allowRemote, log);
    if (!address) return kExitUsage;
    std::optional<ListenAddress> adminAddress;
    if (!adminListen.empty()) {
        adminAddress = CheckedAddress("--admin-listen", adminListen, allowRemote, log);
        if (!adminAddress) return kExitUsage;
        // The command line demands --admin-listen with a token file; this is the opposite
        // direction.
        if (adminTokenFile.empty()) {
            log.Write("--admin-listen needs --admin-token-file: no token, no console");
            return kExitUsage;
        }
    }
    std::optional<pm::rewardd::RewardConfig> config;
    std::optional<pm::rewardd::OperatorAccess> access;
    try {
        if (!settingsFile.empty()) key = KeyFromSettings(settingsFile);
        if (!keyFile.empty()) key = KeyFromFile(keyFile);
        // Counts bytes, not letters: a character outside ASCII takes two or more in UTF-8.
        // WireCodec makes the same test, but a failure there would end with kExitFailure instead
        // of the usage code.
        if (key.size() != 16) throw std::runtime_error("the key must be 16 bytes of text (AES-128)");
        config = pm::rewardd::RewardConfig::Load(configFile);
        if (adminAddress) access.emplace(pm::rewardd::OperatorAccess::Load(adminTokenFile));
    } catch (const std::exception& e) {
        log.Write(std::string("invalid setup: ") + e.what());
        return kExitUsage;
    }

    // Signals are taken by one thread with sigwait, so they are blocked before any other thread exists.
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGUSR1}) sigaddset(&signals, signal);
    // Threads started later inherit this mask, so none of them is interrupted by these signals and
    // sigwait() receives them.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Writing to a connection the peer has closed would otherwise end the process; now the write
    // just fails.
    std::signal(SIGPIPE, SIG_IGN);

    try {
        // The store and metrics are declared before the server, so they are destroyed after it, as
        // its references require.
        auto store = pm::rewardd::OpenReviewStore(dbLocation);
        pm::rewardd::Metrics metrics;
        // Read before the configuration is moved into the server on the next line.
        auto currencies = CurrencyNames(*config);
        pm::rewardd::RewardServer server(std::move(*config), *store, key, log, metrics);
        // Returns the actual port, which differs from the requested one when that was 0. The URL
        // below is built from it.
        int port = server.Bind(address->host, address->port);
        log.Write(fmt::format("pathmerge-rewardd: {} currencies from {}, reviews in {}", currencies.size(), configFile,
                              StoreName(dbLocation)));
        auto url = address->Url(port);
        log.Write("listening on " + url);
        if (!address->IsLoopback() || (adminAddress && !adminAddress->IsLoopback())) {
            log.Write("warning: the wire is plain HTTP; put a TLS proxy in front before players reach it");
        }
        // Standard output carries just the addresses while the log goes to standard error, so a
        // calling script can read them. endl flushes, which makes the line visible at once even
        // through a pipe.
        std::cout << url << std::endl;

        std::unique_ptr<pm::rewardd::AdminServer> admin;
        if (adminAddress) {
            // The callback asks the server at each call, so the console follows a reload instead
            // of keeping the currencies from startup.
            admin = std::make_unique<pm::rewardd::AdminServer>(*store, *access, log, metrics,
                                                               [&server] { return CurrencyNames(*server.Config()); });
            auto adminUrl = adminAddress->Url(admin->Bind(adminAddress->host, adminAddress->port));
            log.Write("review console on " + adminUrl);
            std::cout << "admin " << adminUrl << std::endl;
        }

        // Loops over reloads and ends at the first stop signal or at the SIGUSR1 that main sends
        // itself.
        std::thread waiter([&] {
            while (true) {
                int signal = 0;
                sigwait(&signals, &signal);
                if (signal == SIGUSR1) return;
                if (signal == SIGHUP) {
                    try {
                        auto fresh = pm::rewardd::RewardConfig::Load(configFile);
                        // Comes before Reload(), which takes the configuration over. An exception
                        // here or in Load() leaves the running configuration untouched.
                        auto count = CurrencyNames(fresh).size();
                        server.Reload(std::move(fresh));
                        log.Write(fmt::format("SIGHUP: configuration reloaded from {} ({} currencies)", configFile, count));
                    } catch (const std::exception& e) {
                        log.Write(std::string("SIGHUP: configuration kept, the new one is invalid: ") + e.what());
                    }
                    continue;
                }
                log.Write(signal == SIGINT ? "SIGINT: stopping" : "SIGTERM: stopping");
                // Makes the Serve() call in the main thread return, which starts the shutdown
                // below.
                server.Stop();
                if (admin) admin->Stop();
                return;
            }
        });
        std::thread adminThread;
        // Serve() blocks, so the console gets its own thread while the main thread serves the
        // game.
        if (admin) adminThread = std::thread([&] { admin->Serve(); });
        server.Serve();
        if (admin) {
            // Needed when the game server ended without a signal: the waiter has not stopped the
            // console then, and the join would wait for good.
            admin->Stop();
            adminThread.join();
        }
        // Wakes the waiter when Serve() ended by itself; after a stop signal this stays pending, unseen.
        kill(getpid(), SIGUSR1);
        // The waiter uses server, admin and log by reference, so it has to end before they go out
        // of scope.
        waiter.join();
        log.Write("stopped");
    } catch (const std::exception& e) {
        log.Write(std::string("error: ") + e.what());
        return kExitFailure;
    }
    return 0;
}
