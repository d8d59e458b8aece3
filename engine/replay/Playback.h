#pragma once
// Plays a recording back into an engine: each frame's clock and pointer events, and the web replies on
// their frames, and the advert callbacks on theirs (give it to Engine::SetCallbackPacing before the boot).
// Notices when the run goes another way than the recorded one.
#include "engine/platform/Engine.h"
#include "engine/replay/Recording.h"

#include <set>
#include <string>
#include <unordered_map>

namespace pm {

class Playback final : public HttpReplies, public CallbackPacing {
public:
    explicit Playback(Recording recording);

    const Recording& Source() const { return _recording; }
    // Frames left to play.
    size_t FramesLeft() const { return _recording.frames.size() - _next; }
    // Before each Engine::Frame: queues the next frame's clock and feeds its pointer events.
    void BeforeFrame(Engine& engine);
    // Why the replay no longer follows the recording; empty while it does.
    const std::string& Divergence() const { return _divergence; }

    std::optional<HttpResponse> Started(const HttpExchange& request) override;
    std::optional<HttpExchange> NextDue() override;
    size_t Wanted(size_t queued) override;
    void Ran(size_t count) override;

private:
    void Diverged(const std::string& why);

    Recording _recording;
    // Every recorded request by its sequence, with the frame whose line holds it.
    std::unordered_map<uint64_t, const HttpExchange*> _recorded;
    std::set<uint64_t> _started;
    size_t _next = 0;
    const RecordedFrame* _current = nullptr;
    size_t _dueIndex = 0;
    size_t _callbacksRun = 0;
    std::string _divergence;
};

}  // namespace pm
