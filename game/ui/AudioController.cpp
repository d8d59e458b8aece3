/*
 * Plays sounds through a pool of reusable sources and a cache of loaded clips. A play takes its
 * clip from the cache, loading it on the spot if need be, rents a source, and gives it back when
 * the clip has run its length; looped music keeps its source until it is restarted or muted or the
 * controller goes. _sources owns the sources, _idle lists those free to rent, and _activeSource
 * holds the latest one per key. Each cached clip stands for one loader reference, which the
 * destructor releases.
 */
#include "game/ui/AudioController.h"

#include "engine/core/FrameScheduler.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <utility>

namespace pm {
namespace {

constexpr const char* kMusic = "game_background";

std::string AssetKey(const std::string& key) { return "Audio/" + key; }

}  // namespace

AudioController::AudioController(AssetLoader& vfs, IGlobal& global, Audio& audio)
    : _vfs(vfs), _global(global), _audio(audio) {}

AudioController::~AudioController() {
    _lifetime.End();
    for (auto& source : _sources)
        if (source->active) ReturnSource(*source);
    for (auto& [key, clip] : _audioAssets) _vfs.Release(AssetKey(key));
}

void AudioController::Keep(const std::string& key, std::shared_ptr<AudioClip> clip) {
    // A key played before its background load arrived already holds a reference of its own.
    if (!_audioAssets.emplace(key, std::move(clip)).second) _vfs.Release(AssetKey(key));
}

// A failed load is logged and not cached, so the next play of the key tries again; callers must
// accept null.
std::shared_ptr<AudioClip> AudioController::Clip(const std::string& key) {
    if (auto it = _audioAssets.find(key); it != _audioAssets.end()) return it->second;
    try {
        auto clip = _vfs.LoadClip(AssetKey(key));
        _audioAssets.emplace(key, clip);
        return clip;
    } catch (const std::exception& e) {
        Log::Error("AudioController: cannot load {}: {}", key, e.what());
        return nullptr;
    }
}

Task<void> AudioController::LoadInto(std::string key) {
    co_await BindLifetime(_lifetime);
    try {
        auto load = _vfs.LoadClipAsync(AssetKey(key));
        auto clip = co_await load;
        Keep(key, std::move(clip));
    } catch (const TaskCancelled&) {
        throw;
    } catch (const std::exception& e) {
        Log::Error("AudioController: cannot load {}: {}", key, e.what());
    }
}

Task<void> AudioController::PreLoad(int preloadCount, int threshold) {
    co_await BindLifetime(_lifetime);
    int perFrame = std::max(1, threshold);
    for (int made = 0; made < preloadCount; ++made) {
        // Spreads creation over frames: with 10 sources and a threshold of 4, it waits before the
        // fifth and the ninth. The max above keeps the divisor from being zero.
        if (made > 0 && made % perFrame == 0) co_await NextFrame();
        _idle.push_back(&NewSource());
    }
    // Loaded in turn and awaited, so PreLoad ends with these in the cache or logged as failed; the
    // rest load in the background.
    for (const char* key : {kMusic, "game_entry", "pp_fly"}) co_await LoadInto(key);
    LoadRest().Detach();
}

Task<void> AudioController::LoadRest() {
    co_await BindLifetime(_lifetime);
    static const char* const kRest[] = {"game_connect1", "game_connect2", "game_connect3", "game_connect4",
                                        "game_connect5", "game_connect6", "game_connect7", "game_connect8",
                                        "game_levelBar", "game_merge1",   "ui_btn_click",  "ui_pop_close",
                                        "ui_pop_up",     "button",        "level_up"};
    for (const char* key : kRest)
        if (!IsLoaded(key)) co_await LoadInto(key);
}

AudioController::Source& AudioController::NewSource() {
    _sources.push_back(std::make_unique<Source>());
    return *_sources.back();
}

AudioController::Source* AudioController::GetSource(const std::string& key) {
    // The clip comes first, so a failed load takes no source from the pool.
    auto clip = Clip(key);
    if (!clip) return nullptr;
    Source* source = nullptr;
    if (_idle.empty()) {
        source = &NewSource();
    } else {
        source = _idle.back();
        _idle.pop_back();
    }
    source->active = true;
    ++source->generation;
    source->clip = std::move(clip);
    return source;
}

// The source must be active on entry. Returning it twice would list it twice in _idle, and two
// plays could then share it. Entries in _activeSource are left to the caller.
void AudioController::ReturnSource(Source& source) {
    source.active = false;
    if (source.playing) source.playing->Stop();
    source.playing.reset();
    source.clip.reset();
    _idle.push_back(&source);
}

Task<void> AudioController::PlayOnce(std::string key) {
    co_await BindLifetime(_lifetime);
    Source* source = GetSource(key);
    if (!source) co_return;
    // Marks this rental. If muting returns the source and another play rents it, the number goes
    // from, say, 4 to 5, and this play wakes, sees the difference and leaves the source alone.
    uint64_t generation = source->generation;
    _activeSource[key] = source;
    source->playing = _audio.Play(source->clip);
    co_await Delay(static_cast<int64_t>(source->clip->Length() * 1000));
    // Muting may have taken the source back (and lent it to another play) while this one waited.
    if (!source->active || source->generation != generation) co_return;
    // A later play of the same key may have put its own source here; that entry must stay.
    if (auto it = _activeSource.find(key); it != _activeSource.end() && it->second == source) _activeSource.erase(it);
    ReturnSource(*source);
}

void AudioController::PlayLoop(const std::string& key) {
    // Starting the music again restarts it rather than layering a second copy.
    if (auto it = _activeSource.find(key); it != _activeSource.end()) {
        ReturnSource(*it->second);
        _activeSource.erase(it);
    }
    Source* source = GetSource(key);
    if (!source) return;
    _activeSource[key] = source;
    // Nothing here waits for the end, so the source stays rented until a restart, SetMute(true) or
    // the destructor.
    source->playing = _audio.Play(source->clip, 1.f, true);
}

void AudioController::PlayEffect(const std::string& key) {
    if (_global.Mute()) return;
    PlayOnce(key).Detach();
}

// Counts above 8 reuse the eighth sound, so 11 plays game_connect8.
void AudioController::PlayConnect(int count) { PlayEffect("game_connect" + std::to_string(std::min(count, 8))); }

void AudioController::PlayMerge(int count) { PlayEffect("game_merge" + std::to_string(count)); }

void AudioController::PlayGameEntry() {
    if (_global.Mute()) return;
    GameEntry().Detach();
}

Task<void> AudioController::GameEntry() {
    co_await BindLifetime(_lifetime);
    PlayOnce("game_entry").Detach();
    co_await Delay(2500);
    // Sound switched off during the wait: the music must not start behind the player's back.
    if (_global.Mute()) co_return;
    PlayLoop(kMusic);
}

void AudioController::PlayLevelBar() { PlayEffect("level_up"); }

void AudioController::PlayPopUp() { PlayEffect("ui_pop_up"); }

void AudioController::PlayPopClose() { PlayEffect("ui_pop_close"); }

void AudioController::PlayUIClick() { PlayEffect("ui_btn_click"); }

void AudioController::PlayPPFly() { PlayEffect("pp_fly"); }

void AudioController::Play2048Boom() { PlayEffect("2048boom"); }

void AudioController::SetMute(bool mute) {
    if (!mute) {
        PlayLoop(kMusic);
        return;
    }
    // Every rented source, also one-shots whose key a later play of the same sound has taken over.
    for (auto& source : _sources)
        if (source->active) ReturnSource(*source);
    // Entries left here would make PlayLoop return a source that is already idle.
    _activeSource.clear();
}

}  // namespace pm
