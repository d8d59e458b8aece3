#pragma once
// Sound effects and looping music by key, each play on a pooled source that returns when its clip ends.
#include "engine/assets/AssetLoader.h"
#include "engine/platform/Audio.h"
#include "game/persist/IGlobal.h"
#include "game/ui/IAudio.h"

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace pm {

class AudioController final : public IAudio {
public:
    using Dependencies = std::tuple<AssetLoader, IGlobal, Audio>;

    AudioController(AssetLoader& vfs, IGlobal& global, Audio& audio);
    // Stops every source still playing and gives back every clip.
    ~AudioController() override;
    AudioController(const AudioController&) = delete;
    AudioController& operator=(const AudioController&) = delete;

    Task<void> PreLoad(int preloadCount, int threshold) override;
    void PlayConnect(int count) override;
    void PlayMerge(int count) override;
    void PlayGameEntry() override;
    void PlayLevelBar() override;
    void PlayPopUp() override;
    void PlayPopClose() override;
    void PlayUIClick() override;
    void PlayPPFly() override;
    void Play2048Boom() override;
    void SetMute(bool mute) override;

    // A source of that key is playing (the latest play of the key).
    bool IsActive(const std::string& key) const { return _activeSource.count(key) > 0; }
    bool IsLoaded(const std::string& key) const { return _audioAssets.count(key) > 0; }
    size_t SourceCount() const { return _sources.size(); }
    size_t IdleSourceCount() const { return _idle.size(); }

private:
    // One pooled audio source: the clip it holds and the sound it is playing.
    struct Source {
        std::shared_ptr<AudioClip> clip;
        std::shared_ptr<AudioSource> playing;
        bool active = false;
        // Counts rents, so a finished one-shot never returns a source that was already reused.
        uint64_t generation = 0;
    };

    // The clip of a key, loaded on the spot when it has not arrived yet; null when it cannot be loaded.
    std::shared_ptr<AudioClip> Clip(const std::string& key);
    void Keep(const std::string& key, std::shared_ptr<AudioClip> clip);
    Task<void> LoadInto(std::string key);
    Task<void> LoadRest();
    Source& NewSource();
    Source* GetSource(const std::string& key);
    void ReturnSource(Source& source);
    // An effect, unless sound is off.
    void PlayEffect(const std::string& key);
    Task<void> PlayOnce(std::string key);
    void PlayLoop(const std::string& key);
    Task<void> GameEntry();

    AssetLoader& _vfs;
    IGlobal& _global;
    Audio& _audio;
    std::map<std::string, std::shared_ptr<AudioClip>> _audioAssets;
    std::map<std::string, Source*> _activeSource;
    std::vector<std::unique_ptr<Source>> _sources;
    std::vector<Source*> _idle;
    Lifetime _lifetime;
};

}  // namespace pm
