/*
 * Decides from file sizes and the 32-byte journal header whether a journal would be dropped. A
 * missing or empty journal gives no reason; an empty store beside a filled one does. Otherwise the
 * mark, version, page size and checksum are tested in that order, and the first mismatch is
 * returned as text. The frames after the header are not examined.
 */
#include "engine/io/WalJournal.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <system_error>

namespace pm {
namespace {

// The journal header: magic, format version, page size, checkpoint number, two salts and a
// checksum of the first 24 bytes, all big-endian.
constexpr size_t kHeaderBytes = 32;
constexpr uint32_t kMagic = 0x377f0682;  // the low bit tells the byte order of the checksums
constexpr uint32_t kVersion = 3007000;

uint32_t BigEndian(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    // The cast stops bytes above 127 from being sign-extended. Bytes 00 00 10 00 give 4096.
    for (size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

uint32_t LittleEndian(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 4; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// SQLite's journal checksum over the first 24 bytes of the header.
std::array<uint32_t, 2> HeaderChecksum(const std::string& header, bool bigEndianWords) {
    // The two sums feed each other over three pairs of words and wrap at 32 bits, which the format
    // relies on.
    uint32_t s1 = 0, s2 = 0;
    for (size_t at = 0; at < 24; at += 8) {
        uint32_t x0 = bigEndianWords ? BigEndian(header, at) : LittleEndian(header, at);
        uint32_t x1 = bigEndianWords ? BigEndian(header, at + 4) : LittleEndian(header, at + 4);
        s1 += x0 + s2;
        s2 += x1 + s1;
    }
    return {s1, s2};
}

bool IsPageSize(uint32_t size) {
    // 65536 is written as 1.
    if (size == 1) return true;
    // A power of two shares no bit with the number below it: 4096 & 4095 is 0, but 1000 & 999 is
    // 992.
    return size >= 512 && size <= 32768 && (size & (size - 1)) == 0;
}

}  // namespace

std::filesystem::path WalJournal::PathOf(const std::filesystem::path& store) { return store.string() + "-wal"; }

std::optional<std::string> WalJournal::RefusalReason(const std::filesystem::path& store) {
    std::filesystem::path journal = PathOf(store);
    std::error_code ec;
    auto journalSize = std::filesystem::file_size(journal, ec);
    if (ec || journalSize == 0) return std::nullopt;

    auto storeSize = std::filesystem::file_size(store, ec);
    if (!ec && storeSize == 0)
        return "the store file is empty beside a journal of " + std::to_string(journalSize) + " bytes";

    std::ifstream in(journal, std::ios::binary);
    std::string header(kHeaderBytes, '\0');
    in.read(header.data(), static_cast<std::streamsize>(header.size()));
    // Reaching the end early is not a read error; the short header is trimmed to the bytes read
    // and refused below.
    if (!in && !in.eof()) throw std::system_error(errno, std::generic_category(), "cannot read " + journal.string());
    header.resize(static_cast<size_t>(in.gcount()));
    if (header.size() < kHeaderBytes) return "the journal is shorter than its header";
    uint32_t magic = BigEndian(header, 0);
    // Clearing the low bit accepts both 0x377f0682 and 0x377f0683. That bit then picks the word
    // order for summing, while the stored sums are big-endian either way.
    if ((magic & ~1u) != kMagic) return "the journal does not begin with the journal mark";
    if (BigEndian(header, 4) != kVersion) return "the journal has an unknown format version";
    if (!IsPageSize(BigEndian(header, 8))) return "the journal's page size is not a page size";
    auto sum = HeaderChecksum(header, (magic & 1) != 0);
    if (sum[0] != BigEndian(header, 24) || sum[1] != BigEndian(header, 28))
        return "the journal's header checksum does not match";
    return std::nullopt;
}

}  // namespace pm
