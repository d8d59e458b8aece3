#pragma once
// Records a run as it goes: the pointer's events, each frame's clock and every web reply, one line a frame.
#include "engine/platform/Engine.h"
#include "engine/replay/RecordingFile.h"

#include <filesystem>
#include <string>
#include <vector>

namespace pm {

class Recorder final : public HttpTape, public CallbackPacing {
public:
    // Creates the file; throws RecordingError when it cannot.
    Recorder(Engine& engine, const std::filesystem::path& file);
    ~Recorder() override;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Writes the header (its clock members are taken from the engine) and the starting files, then listens.
    void Begin(RecordingHeader header, const std::vector<RecordedFile>& files);
    // After each Engine::Frame.
    void EndFrame();
    // Closes the recording after `frames` frames.
    void Finish(uint64_t frames);
    // Why the recording stopped early; empty while it is fine.
    const std::string& Failure() const { return _failure; }
    uint64_t BytesWritten() const { return _writer.BytesWritten(); }

    void Finished(const HttpExchange& exchange) override;
    size_t Wanted(size_t queued) override { return queued; }
    void Ran(size_t count) override { _frame.callbacks += count; }

private:
    void Stop(const RecordingError& error);

    Engine& _engine;
    RecordingWriter _writer;
    bool _listening = false;
    std::vector<PointerInput> _sinceLastFrame;
    std::vector<TextEdit> _typedSinceLastFrame;
    RecordedFrame _frame;
    std::string _failure;
};

}  // namespace pm
