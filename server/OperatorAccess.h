#pragma once
// Who may use the review console: the operators' tokens from a file, the signed-in sessions and their
// cross-site request tokens. Safe from several threads.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pm::rewardd {

class OperatorAccessError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Session {
    std::string operatorName;
    std::string csrfToken;
    std::chrono::steady_clock::time_point expires;
};

class OperatorAccess {
public:
    static constexpr size_t kMinTokenLength = 16;
    static constexpr size_t kMaxSessions = 1000;
    static constexpr std::chrono::hours kSessionLength{8};

    // One operator a line, "name:token", or a bare token for an operator called "operator"; blank
    // lines and lines starting with "#" are skipped. Throws OperatorAccessError naming file and line.
    static OperatorAccess Load(const std::filesystem::path& file);
    static OperatorAccess Parse(const std::string& text, const std::string& origin);

    OperatorAccess(OperatorAccess&& other) noexcept;

    // The operator whose token this is. Every token is compared in full, so the time taken tells
    // nothing about how much of a token was right.
    std::optional<std::string> Check(const std::string& token) const;

    // A new session for the operator; returns its id (the cookie's value).
    std::string Open(const std::string& operatorName);
    std::optional<Session> Find(const std::string& sessionId);
    void Close(const std::string& sessionId);

    // Constant-time comparison of two texts of any length.
    static bool SameText(const std::string& a, const std::string& b);
    static std::string RandomToken();

private:
    struct Operator {
        std::string name;
        std::string digest;  // SHA-256 of the token
    };
    explicit OperatorAccess(std::vector<Operator> operators) : _operators(std::move(operators)) {}

    std::vector<Operator> _operators;
    std::mutex _mutex;
    std::map<std::string, Session> _sessions;
};

}  // namespace pm::rewardd
