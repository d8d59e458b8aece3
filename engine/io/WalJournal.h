#pragma once
// A look at a store's write-ahead journal before SQLite opens it. SQLite silently drops a journal it
// will not use, and with it every change since the last checkpoint: a journal beside an empty store
// file, or one whose header is damaged, must be treated as a damaged store instead.
#include <filesystem>
#include <optional>
#include <string>

namespace pm {

class WalJournal {
public:
    // "<store>-wal".
    static std::filesystem::path PathOf(const std::filesystem::path& store);

    // Why SQLite would throw the journal of `store` away, or none when there is no journal or it
    // is usable. Throws std::system_error when the journal cannot be read.
    static std::optional<std::string> RefusalReason(const std::filesystem::path& store);
};

}  // namespace pm
