/*
 * Hooks into the engine's pointer, text, web and callback paths and gathers what comes through
 * into one RecordedFrame, which EndFrame writes and resets. Begin must come first, since EndFrame
 * and Finish do nothing until it has succeeded. A failed write ends the recording through Stop,
 * which keeps the error as text instead of passing it on.
 */
#include "engine/replay/Recorder.h"

#include "engine/core/Log.h"

namespace pm {

Recorder::Recorder(Engine& engine, const std::filesystem::path& file) : _engine(engine), _writer(file) {}

Recorder::~Recorder() {
    if (!_listening) return;
    // The observers capture this object, so they are taken off before it goes.
    _engine.Input().SetObserver({});
    _engine.Text().SetObserver({});
    _engine.Http().SetTape(nullptr);
}

void Recorder::Begin(RecordingHeader header, const std::vector<RecordedFile>& files) {
    header.utcStartMs = _engine.Clock().UtcNowMs();
    header.offsetSeconds = _engine.Clock().LocalOffsetSeconds(header.utcStartMs);
    try {
        _writer.WriteHeader(header);
        for (const auto& file : files) _writer.WriteFile(file);
    } catch (const RecordingError& e) {
        // Nothing is hooked up yet, so Stop only notes and logs the failure.
        Stop(e);
        return;
    }
    _engine.Input().SetObserver([this](PointerEvent kind, Vec2 at) {
        // The frame mark closes what reached the pointer since the last frame into this frame's input.
        if (kind == PointerEvent::Frame) {
            _frame.pointer = std::move(_sinceLastFrame);
            // A moved-from vector has no promised content, so it is cleared before reuse.
            _sinceLastFrame.clear();
        } else {
            _sinceLastFrame.push_back({kind, at});
        }
    });
    _engine.Text().SetObserver({[this](const TextEdit& edit) { _typedSinceLastFrame.push_back(edit); },
                                [this] {
                                    _frame.text = std::move(_typedSinceLastFrame);
                                    _typedSinceLastFrame.clear();
                                }});
    _engine.Http().SetTape(this);
    _engine.SetCallbackPacing(this);
    _listening = true;
}

void Recorder::Finished(const HttpExchange& exchange) { _frame.replies.push_back(exchange); }

void Recorder::EndFrame() {
    if (!_listening) return;
    IClock& clock = _engine.Clock();
    _frame.clock = {clock.FrameTime(), clock.RunTime(), clock.UtcNowMs(), clock.LocalOffsetSeconds(clock.UtcNowMs())};
    try {
        _writer.WriteFrame(_frame);
    } catch (const RecordingError& e) {
        Stop(e);
    }
    // Emptied after a failed write too; replies and callbacks that come from here on belong to the
    // next frame.
    _frame = {};
}

void Recorder::Finish(uint64_t frames) {
    if (!_listening) return;
    try {
        // A recording that failed earlier gets no end line and so reads back as incomplete.
        _writer.WriteEnd(frames);
    } catch (const RecordingError& e) {
        Stop(e);
    }
}

void Recorder::Stop(const RecordingError& error) {
    _failure = error.what();
    Log::Error("the recording stopped: {}", _failure);
    if (_listening) {
        _engine.Input().SetObserver({});
        _engine.Text().SetObserver({});
        _engine.Http().SetTape(nullptr);
        _listening = false;
    }
}

}  // namespace pm
