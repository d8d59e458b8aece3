/*
 * Reads, replaces and renames whole files with POSIX calls, turning a failed open, read or write
 * into an exception that names the file. FileDescriptor owns each opened descriptor, and both
 * writers send their bytes through WriteAll, then take the descriptor back with Release and close
 * it themselves so that a close error is reported too. WriteAtomically depends on its order of
 * steps: temporary file, flush, close, rename, folder flush.
 */
#include "engine/io/Files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <string>
#include <system_error>
#include <utility>

namespace pm {
namespace {

std::string UtcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
    return text;
}

// Takes the reason from errno, so it must be reached before another call can change it.
[[noreturn]] void ThrowErrno(const std::string& what, const std::filesystem::path& file) {
    throw std::system_error(errno, std::generic_category(), what + " " + file.string());
}

// Closes the descriptor on every path out of WriteAtomically.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : _fd(fd) {}
    ~FileDescriptor() {
        if (_fd >= 0) ::close(_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return _fd; }
    // Leaves -1 behind, so the destructor cannot close the same number again after another open
    // has reused it.
    int Release() { return std::exchange(_fd, -1); }

private:
    int _fd;
};

// A write may accept fewer bytes than offered: of 10 bytes, if the first call takes 6, the next
// starts at offset 6 with 4 left.
void WriteAll(int fd, std::string_view contents, const std::filesystem::path& file) {
    size_t done = 0;
    while (done < contents.size()) {
        ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowErrno("cannot write", file);
        }
        done += static_cast<size_t>(n);
    }
}

}  // namespace

std::optional<std::string> Files::ReadAtMost(const std::filesystem::path& file, size_t limit) {
    // Non-blocking, so a FIFO in the file's place fails at once instead of waiting for a writer.
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.Get() < 0) ThrowErrno("cannot open", file);
    std::string contents;
    char chunk[65536];
    // The extra byte tells full from too large: with a limit of 10, a 10-byte file ends on a zero
    // read and is returned, while an 11-byte file reaches 11 and leaves the loop.
    while (contents.size() <= limit) {
        size_t want = std::min(sizeof chunk, limit + 1 - contents.size());
        ssize_t n = ::read(fd.Get(), chunk, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowErrno("cannot read", file);
        }
        if (n == 0) return contents;
        contents.append(chunk, static_cast<size_t>(n));
    }
    return std::nullopt;
}

void Files::WriteWhole(const std::filesystem::path& file, std::string_view contents) {
    FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd.Get() < 0) ThrowErrno("cannot create", file);
    WriteAll(fd.Get(), contents, file);
    if (::close(fd.Release()) != 0) ThrowErrno("cannot close", file);
}

std::filesystem::path Files::KeepAside(const std::filesystem::path& file) {
    std::string base = file.string() + ".corrupt-" + UtcStamp();
    std::filesystem::path target = base;
    for (int n = 1; std::filesystem::exists(target); ++n) target = base + "-" + std::to_string(n);
    std::filesystem::rename(file, target);
    return target;
}

void Files::WriteAtomically(const std::filesystem::path& file, std::string_view contents) {
    std::filesystem::path temp = file;
    temp += ".tmp";
    try {
        FileDescriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (fd.Get() < 0) ThrowErrno("cannot create", temp);
        WriteAll(fd.Get(), contents, temp);
        // Flushed before the rename, since otherwise a crash could leave the final name on a file
        // whose data never reached the disk.
        if (::fsync(fd.Get()) != 0) ThrowErrno("cannot flush", temp);
        if (::close(fd.Release()) != 0) ThrowErrno("cannot close", temp);
        if (::rename(temp.c_str(), file.c_str()) != 0) ThrowErrno("cannot replace", file);
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }

    // The new contents are in place by now, so a failure below does not bring the old ones back.
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() < 0) ThrowErrno("cannot open folder", folder);
    if (::fsync(dir.Get()) != 0) ThrowErrno("cannot flush folder", folder);
}

}  // namespace pm
