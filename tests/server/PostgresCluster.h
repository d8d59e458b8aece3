#pragma once
// A throw-away PostgreSQL cluster in a temporary folder (initdb, pg_ctl), reached over its own Unix
// socket only. As root the server runs as the "postgres" user, since PostgreSQL refuses to run as root.
#include <libpq-fe.h>
#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace pm::rewardd::test {

class PostgresCluster {
public:
    // The folder holding initdb and pg_ctl, or nothing when the postgresql package is missing.
    static std::optional<std::filesystem::path> BinDir() {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", error)) {
            auto bin = entry.path() / "bin";
            if (std::filesystem::exists(bin / "initdb") && std::filesystem::exists(bin / "pg_ctl")) return bin;
        }
        return std::nullopt;
    }

    // One cluster per test process, started on first use and stopped at exit.
    static PostgresCluster& Shared() {
        static PostgresCluster cluster("-c fsync=off -c synchronous_commit=off -c full_page_writes=off");
        return cluster;
    }

    // Server options are passed to postgres as they are ("-c name=value ...").
    explicit PostgresCluster(const std::string& options = "") : _bin(*BinDir()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "pathmerge-pg-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        _dir = pattern;
        std::string as;
        if (geteuid() == 0) {
            auto* user = getpwnam("postgres");
            if (!user) throw std::runtime_error("running as root, but there is no postgres user");
            std::filesystem::permissions(_dir, std::filesystem::perms::owner_all);
            if (chown(_dir.c_str(), user->pw_uid, user->pw_gid) != 0) throw std::runtime_error("chown failed");
            as = "runuser -u postgres -- ";
        }
        _as = as;
        Run(as + Quote(_bin / "initdb") + " -D " + Quote(Data()) + " -U postgres --auth=trust -E UTF8 --no-sync");
        Run(as + Quote(_bin / "pg_ctl") + " -D " + Quote(Data()) + " -l " + Quote(_dir / "server.log") +
            " -w -t 60 -o \"-k " + _dir.string() + " -c listen_addresses='' -c max_connections=200 " + options +
            "\" start");
        _running = true;
    }

    ~PostgresCluster() {
        if (_running) {
            std::system((_as + Quote(_bin / "pg_ctl") + " -D " + Quote(Data()) + " -m immediate -w stop >/dev/null 2>&1").c_str());
        }
        std::error_code ignored;
        std::filesystem::remove_all(_dir, ignored);
    }
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    std::string Uri(const std::string& database = "postgres") const {
        return "postgresql:///" + database + "?host=" + _dir.string() + "&user=postgres";
    }

    // A new empty database with a name of its own; returns its URI.
    std::string NewDatabase() {
        static std::atomic<int> counter{0};
        auto name = "t" + std::to_string(getpid()) + "_" + std::to_string(counter++);
        auto* connection = PQconnectdb(Uri().c_str());
        auto* result = PQexec(connection, ("CREATE DATABASE " + name).c_str());
        bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        std::string error = PQerrorMessage(connection);
        PQclear(result);
        PQfinish(connection);
        if (!ok) throw std::runtime_error("CREATE DATABASE failed: " + error);
        return Uri(name);
    }

private:
    static std::string Quote(const std::filesystem::path& path) { return "'" + path.string() + "'"; }
    std::filesystem::path Data() const { return _dir / "data"; }

    void Run(const std::string& command) const {
        auto full = command + " >>" + Quote(_dir / "setup.log") + " 2>&1";
        if (std::system(full.c_str()) != 0) throw std::runtime_error("failed: " + command + " (see " + (_dir / "setup.log").string() + ")");
    }

    std::filesystem::path _bin;
    std::filesystem::path _dir;
    std::string _as;
    bool _running = false;
};

}  // namespace pm::rewardd::test
