/*
 * Recognises operators by their tokens and remembers who is signed in. Load reads a bounded file
 * and hands it to Parse, which keeps a name and a SHA-256 digest per operator, so the object holds
 * no plain token. Check turns a token into a name; Open then stores a session under a random id,
 * which Find looks up and Close removes. The operator list does not change after construction and
 * is read without the lock, while the session map is touched under the mutex.
 */
#include "server/OperatorAccess.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>

namespace pm::rewardd {
namespace {

constexpr std::streamsize kMaxFile = 64 * 1024;
constexpr size_t kMaxTokenLength = 1024;
constexpr size_t kMaxNameLength = 40;

// Returns the raw 32 digest bytes, not hex. They may include zero bytes, hence the explicit
// length.
std::string Sha256(const std::string& text) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<const char*>(digest.data()), length);
}

bool IsName(const std::string& name) {
    return !name.empty() && name.size() <= kMaxNameLength &&
           std::all_of(name.begin(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-'; });
}

}  // namespace

// A mutex cannot be moved, so the new object starts with its own. The source is not locked, so
// move only before other threads use it.
OperatorAccess::OperatorAccess(OperatorAccess&& other) noexcept
    : _operators(std::move(other._operators)), _sessions(std::move(other._sessions)) {}

OperatorAccess OperatorAccess::Load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw OperatorAccessError(file.string() + ": cannot be read");
    // The extra byte tells a file of exactly 64 KiB, which is accepted, from a longer one, without
    // reading the rest.
    std::string text(kMaxFile + 1, '\0');
    in.read(text.data(), kMaxFile + 1);
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > static_cast<size_t>(kMaxFile)) throw OperatorAccessError(file.string() + ": larger than 64 KiB");
    return Parse(text, file.string());
}

OperatorAccess OperatorAccess::Parse(const std::string& text, const std::string& origin) {
    std::vector<Operator> operators;
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        // Counted before blank lines and comments are skipped, so the number in an error matches
        // the line in an editor.
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        auto where = origin + ":" + std::to_string(number) + ": ";
        // The first colon ends the name, so a named token may itself contain colons, but a bare
        // token may not: its front part would be taken as a name.
        auto colon = line.find(':');
        std::string name = colon == std::string::npos ? "operator" : line.substr(0, colon);
        std::string token = colon == std::string::npos ? line : line.substr(colon + 1);
        if (!IsName(name)) throw OperatorAccessError(where + "an operator name is 1 to 40 of A-Z a-z 0-9 . _ -");
        if (token.size() < kMinTokenLength || token.size() > kMaxTokenLength) {
            throw OperatorAccessError(where + "a token is 16 to 1024 characters");
        }
        // Two bare tokens also collide here, since both belong to "operator".
        if (std::any_of(operators.begin(), operators.end(), [&](const Operator& o) { return o.name == name; })) {
            throw OperatorAccessError(where + "operator \"" + name + "\" appears twice");
        }
        operators.push_back({name, Sha256(token)});
    }
    if (operators.empty()) throw OperatorAccessError(origin + ": holds no operator token");
    return OperatorAccess(std::move(operators));
}

std::optional<std::string> OperatorAccess::Check(const std::string& token) const {
    // Parse refuses longer tokens, so none could match, and the limit bounds the hashing done for
    // a caller.
    if (token.size() > kMaxTokenLength) return std::nullopt;
    // Digests have one length, so comparing them in constant time hides the token's length too.
    auto digest = Sha256(token);
    std::optional<std::string> found;
    for (const auto& o : _operators) {
        if (CRYPTO_memcmp(o.digest.data(), digest.data(), digest.size()) == 0) found = o.name;
    }
    return found;
}

std::string OperatorAccess::RandomToken() {
    // 32 random bytes become 64 hex digits, high half first: byte 0xA7 gives "a7".
    std::array<unsigned char, 32> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) throw std::runtime_error("no random bytes");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (auto b : bytes) {
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    return text;
}

bool OperatorAccess::SameText(const std::string& a, const std::string& b) {
    // Hashing first gives both sides the same length, which CRYPTO_memcmp needs.
    auto da = Sha256(a);
    auto db = Sha256(b);
    return CRYPTO_memcmp(da.data(), db.data(), da.size()) == 0;
}

std::string OperatorAccess::Open(const std::string& operatorName) {
    auto id = RandomToken();
    auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(_mutex);
    // Expired sessions go first, so a live one is dropped only when 1000 unexpired sessions
    // remain.
    std::erase_if(_sessions, [&](const auto& entry) { return entry.second.expires <= now; });
    if (_sessions.size() >= kMaxSessions) {
        // Each session gets the same lifetime, so the earliest expiry belongs to the one opened
        // first.
        auto oldest = std::min_element(_sessions.begin(), _sessions.end(), [](const auto& a, const auto& b) {
            return a.second.expires < b.second.expires;
        });
        _sessions.erase(oldest);
    }
    _sessions[id] = Session{operatorName, RandomToken(), now + kSessionLength};
    return id;
}

std::optional<Session> OperatorAccess::Find(const std::string& sessionId) {
    std::lock_guard lock(_mutex);
    auto it = _sessions.find(sessionId);
    if (it == _sessions.end()) return std::nullopt;
    // The expiry is set in Open and not extended here, so a session ends after eight hours even in
    // constant use. The caller gets a copy, which stays valid after the lock is released.
    if (it->second.expires <= std::chrono::steady_clock::now()) {
        _sessions.erase(it);
        return std::nullopt;
    }
    return it->second;
}

void OperatorAccess::Close(const std::string& sessionId) {
    std::lock_guard lock(_mutex);
    _sessions.erase(sessionId);
}

}  // namespace pm::rewardd
