#pragma once
// The recording file: JSON lines, each carrying a check that chains it to every line before it, so a
// changed line is refused while a run killed mid-line still leaves every whole line before it readable.
//
// Line 1 is the header, then the saved files, then one line per frame, then {"end":frames}.
#include "engine/replay/Recording.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace pm {

class RecordingWriter {
public:
    // Creates (or empties) the file; throws RecordingError naming it.
    explicit RecordingWriter(const std::filesystem::path& file);
    ~RecordingWriter();
    RecordingWriter(const RecordingWriter&) = delete;
    RecordingWriter& operator=(const RecordingWriter&) = delete;

    // Each goes to the file at once (one write), so a kill loses at most the line being written.
    void WriteHeader(const RecordingHeader& header);
    void WriteFile(const RecordedFile& file);
    void WriteFrame(const RecordedFrame& frame);
    void WriteEnd(uint64_t frames);
    uint64_t BytesWritten() const { return _bytes; }

private:
    void WriteLine(const nlohmann::json& line);

    std::string _path;
    int _fd = -1;
    std::string _chain;
    ClockFrame _last;
    int64_t _utcBase = 0;
    double _utcBaseRun = 0;
    uint64_t _bytes = 0;
};

// Reads a whole recording, refusing (RecordingError) one of another format or game version, one whose
// lines were changed, and any field over its limit. A last line cut short is left out.
Recording ReadRecording(const std::filesystem::path& file, std::string_view expectedVersion);

// The fingerprint kept in place of a key (8 hex digits of its SHA-256).
std::string KeyFingerprint(std::string_view key);

}  // namespace pm
