/*
 * Feeds a recorded run back to the engine one frame at a time. BeforeFrame selects the next
 * recorded frame and resets the counters; NextDue, Wanted and Ran then work on that frame until
 * the following call. Web requests are matched by sequence number across the whole recording, and
 * the first mismatch is kept as the divergence.
 */
#include "engine/replay/Playback.h"

#include "engine/core/Log.h"

namespace pm {

Playback::Playback(Recording recording) : _recording(std::move(recording)) {
    // The map points into _recording, so its frames and replies must not be altered afterwards. If
    // a sequence occurs twice, emplace keeps the first.
    for (const auto& frame : _recording.frames)
        for (const auto& reply : frame.replies) _recorded.emplace(reply.sequence, &reply);
}

void Playback::BeforeFrame(Engine& engine) {
    // Once the frames run out, _current stays on the last one with its counters as they are.
    if (FramesLeft() == 0) return;
    _current = &_recording.frames[_next++];
    _dueIndex = 0;
    _callbacksRun = 0;
    if (ReplayClock* clock = engine.ReplayTime()) clock->SetNextFrame(_current->clock);
    Pointer& pointer = engine.Input();
    for (const auto& in : _current->pointer) {
        switch (in.kind) {
            case PointerEvent::Press: pointer.Press(in.position); break;
            case PointerEvent::Move: pointer.Move(in.position); break;
            case PointerEvent::Release: pointer.Release(in.position); break;
            case PointerEvent::Frame: break;
        }
    }
    for (const auto& edit : _current->text) {
        if (edit.IsKey()) {
            engine.Text().Press(edit.key);
        } else {
            engine.Text().Type(edit.text);
        }
    }
}

std::optional<HttpResponse> Playback::Started(const HttpExchange& request) {
    auto it = _recorded.find(request.sequence);
    // A request still waiting when the recording ended waits here too.
    if (it == _recorded.end()) return std::nullopt;
    const HttpExchange& recorded = *it->second;
    if (recorded.method != request.method || recorded.url != request.url) {
        Diverged("request " + std::to_string(request.sequence) + " is " + request.method + " " + request.url +
                 ", the recorded one was " + recorded.method + " " + recorded.url);
        return std::nullopt;
    }
    // Only a request that matches its recorded one is given the recorded reply.
    _started.insert(request.sequence);
    // An immediate reply is handed back here; any other waits for NextDue on the frame it was
    // recorded in.
    if (recorded.immediate) return recorded.response;
    return std::nullopt;
}

std::optional<HttpExchange> Playback::NextDue() {
    if (!_current) return std::nullopt;
    while (_dueIndex < _current->replies.size()) {
        // The index moves on before the checks, so a skipped reply is not looked at twice.
        const HttpExchange& reply = _current->replies[_dueIndex++];
        if (reply.immediate) continue;
        if (!_started.contains(reply.sequence)) {
            Diverged("the recorded reply to request " + std::to_string(reply.sequence) + " (" + reply.method + " " +
                     reply.url + ") came before this replay made that request");
            continue;
        }
        return reply;
    }
    return std::nullopt;
}

size_t Playback::Wanted(size_t) {
    // The queued count is ignored: with 3 callbacks recorded and 1 already run, the answer is 2.
    size_t recorded = _current ? _current->callbacks : 0;
    return recorded > _callbacksRun ? recorded - _callbacksRun : 0;
}

void Playback::Ran(size_t count) {
    size_t wanted = Wanted(0);
    _callbacksRun += count;
    if (count < wanted)
        Diverged(std::to_string(wanted) + " advert callbacks were recorded here, only " + std::to_string(count) +
                 " came");
}

void Playback::Diverged(const std::string& why) {
    // Only the first mismatch is kept, as later ones may merely follow from it.
    if (!_divergence.empty()) return;
    _divergence = "at frame " + std::to_string(_next) + ": " + why;
    Log::Error("the replay no longer follows the recording {}", _divergence);
}

}  // namespace pm
