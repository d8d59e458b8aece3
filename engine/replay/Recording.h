#pragma once
// A recorded run in memory: what it started from and, frame by frame, what reached it from outside.
#include "engine/core/Clock.h"
#include "engine/core/Math.h"
#include "engine/io/HttpClient.h"
#include "engine/platform/Pointer.h"
#include "engine/platform/TextInput.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace pm {

// A recording that cannot be written, or one that is refused on reading (foreign, changed, over a limit).
class RecordingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RecordingHeader {
    static constexpr int kFormat = 1;
    int format = kFormat;
    std::string version;  // of the game that recorded
    uint64_t seed = 0;
    int width = 0;
    int height = 0;
    bool window = false;  // recorded in a window (real time) rather than headless
    int64_t utcStartMs = 0;
    int32_t offsetSeconds = 0;
    std::string keyCheck;  // fingerprint of the reward key in effect; the key itself is never kept
    nlohmann::json settings = nlohmann::json::object();
};

struct RecordedFile {
    std::string name;
    std::string bytes;
};

struct PointerInput {
    PointerEvent kind = PointerEvent::Move;
    Vec2 position;
};

struct RecordedFrame {
    ClockFrame clock;
    std::vector<PointerInput> pointer;
    std::vector<TextEdit> text;
    // Replies in the order they arrived in this frame; immediate ones are found by sequence.
    std::vector<HttpExchange> replies;
    // Callbacks handed over from other threads (the advert SDK's) that ran in this frame.
    size_t callbacks = 0;
};

struct Recording {
    RecordingHeader header;
    std::vector<RecordedFile> files;
    std::vector<RecordedFrame> frames;
    // False when the recorded run was cut off (killed) before it could close the file.
    bool complete = false;
};

// What a recording may hold; every field read from a file is checked against these.
struct RecordingLimits {
    static constexpr uint64_t kFileBytes = 512ull << 20;
    static constexpr size_t kLineBytes = 32u << 20;
    static constexpr size_t kSavedFiles = 8;
    static constexpr size_t kSavedFileBytes = 16u << 20;
    static constexpr size_t kSettingsBytes = 1u << 20;
    static constexpr size_t kFrames = 20'000'000;
    static constexpr size_t kPointerEventsPerFrame = 4096;
    // What the text input takes in one frame, so that every recorded frame can be read back.
    static constexpr size_t kTextEditsPerFrame = TextInput::kMaxFrameEdits;
    static constexpr size_t kTypedBytesPerFrame = TextInput::kMaxFrameBytes;
    static constexpr size_t kRepliesPerFrame = 256;
    static constexpr size_t kCallbacksPerFrame = 4096;
    static constexpr size_t kUrlBytes = 8192;
    static constexpr size_t kErrorBytes = 4096;
    static constexpr size_t kBodyBytes = 4u << 20;
    static constexpr float kCoordinate = 1e6f;
    static constexpr double kFrameSeconds = 86400;
    static constexpr int32_t kOffsetSeconds = 18 * 3600;
};

}  // namespace pm
