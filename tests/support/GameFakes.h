/*
 * Stands in for the game's audio, effect, level, theme and global-record services so that board
 * and move code can run without them. The Null classes answer with fixed values and ignore every
 * change; tests override the methods they care about and can write to a CallLog. The two final
 * fakes are used as they are: the theme can serve real tile sprites, and the global record keeps a
 * little state in public fields that a test sets and reads directly.
 */
#pragma once
// Test doubles of the game services that several test kits share: a call log, silent bases to derive
// recording fakes from, and the theme and global record fakes.
#include "engine/assets/AssetLoader.h"
#include "engine/core/Math.h"
#include "engine/core/Task.h"
#include "engine/scene/Texture.h"
#include "game/level/ILevel.h"
#include "game/persist/IGlobal.h"
#include "game/reward/IEffect.h"
#include "game/ui/IAudio.h"
#include "game/ui/ITheme.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pm::test {

// Every call a fake records, as one text line in call order.
struct CallLog {
    std::vector<std::string> lines;
    void Add(std::string line) { lines.push_back(std::move(line)); }
    // Needs the whole line to match, unlike Count and Starting, which compare beginnings. With the
    // lines "move 1" and "move 2", Has("move") is false and Count("move") is 2.
    bool Has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    int Count(const std::string& prefix) const {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                              [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }
    // Returns copies in call order, so the result stays valid after Clear or further calls.
    std::vector<std::string> Starting(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& l : lines)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
    // Lets a test forget the calls of its set-up and check only what follows.
    void Clear() { lines.clear(); }
};

// Plays nothing; a test derives from it to record the sounds it checks.
class NullAudio : public IAudio {
public:
    // co_return makes this a coroutine that has nothing to wait for, so code awaiting the preload
    // is not held up.
    Task<void> PreLoad(int, int) override { co_return; }
    void PlayConnect(int) override {}
    void PlayMerge(int) override {}
    void PlayGameEntry() override {}
    void PlayLevelBar() override {}
    void PlayPopUp() override {}
    void PlayPopClose() override {}
    void PlayUIClick() override {}
    void PlayPPFly() override {}
    void Play2048Boom() override {}
    void SetMute(bool) override {}
};

// Shows nothing; a test derives from it to record the effects it checks.
class NullEffect : public IEffect {
public:
    Task<void> PreLoad() override { co_return; }
    void PlayLevelUpEffect() override {}
    void PlayCrashEffect(Vec3) override {}
    void PlayMaxValueEffect(Vec3) override {}
    // The effects that return a task end without waiting for an animation, so a move that awaits
    // them can go on.
    Task<void> PlayMergeEffect(Vec3, Rgba) override { co_return; }
    Task<void> PlaySelectEffect(Vec3, Rgba) override { co_return; }
    void PlayPPCardEffect() override {}
    Task<void> PlayDollerFall(Vec3) override { co_return; }
    Task<void> PlayAmazonMagicEffect(Vec3, Vec3) override { co_return; }
};

// A first-level record with values 1 to 6 that keeps nothing; a test derives from it for the state it checks.
class NullLevel : public ILevel {
public:
    // The getters are constants: after LevelUp or AddScore the level is still 1 and the score 0. A
    // test that needs a change to show must override both the setter and its getter.
    int Level() const override { return 1; }
    int LevelStep() const override { return 0; }
    double Score() const override { return 0; }
    int MinValue() const override { return 1; }
    int MaxValue() const override { return 6; }
    int Multiple() const override { return 1; }
    int ShufflePropCount() const override { return 0; }
    int FilterPropCount() const override { return 0; }
    int DoublePropCount() const override { return 0; }
    int MultiplePropCount() const override { return 0; }
    // An empty list means that there is no saved board to restore.
    std::vector<NodeDb> GetData() override { return {}; }
    void ResetDate() override {}
    void SetData(const std::vector<std::pair<int, int>>&) override {}
    void LevelUp() override {}
    void AddLevelStep(int) override {}
    void ClearLevelStep() override {}
    void LevelUpMultiple(bool) override {}
    void AddScore(double) override {}
    void AddShuffleProp() override {}
    void AddFilterProp() override {}
    void AddDoubleProp() override {}
    void AddMultipleProp() override {}
    void AddMinValue() override {}
    void AddMaxValue() override {}
    // Not random: each new tile gets grade 1, which lies within the range of 1 to 6 above and
    // keeps boards predictable.
    int RanNodeGrade() override { return 1; }
    void SaveMatrix(const std::vector<NodeDb>&) override {}
};

// White on both themes; given a loader, the tile sprites come from its block atlas, else they are empty.
class FakeTheme final : public ITheme {
public:
    FakeTheme() = default;
    // Keeps only a pointer, so the loader must outlive the theme.
    explicit FakeTheme(AssetLoader& loader) : _loader(&loader) {}
    Task<void> PreLoad() override {
        if (_loader) _atlas = _loader->LoadAtlas("Dynamic/AtlasBlock");
        co_return;
    }
    Rgba GetPositivesColor() override { return Rgba::White(); }
    Rgba GetNegativesColor() override { return Rgba::White(); }
    SpriteFrame GetBlockSpr(const std::string& name) override {
        if (!_loader) return {};
        // Loads the atlas on first use when PreLoad was not run; later calls share the one already
        // held.
        if (!_atlas) _atlas = _loader->LoadAtlas("Dynamic/AtlasBlock");
        return _atlas->Get(name);
    }
    // The callbacks are dropped because the theme's colours never change, so there is nothing to
    // report.
    void RegisterPositive(ColorCallback) override {}
    void RegisterNegative(ColorCallback) override {}
    void RemovePositive(const ColorCallback&) override {}
    void RemoveNegative(const ColorCallback&) override {}

private:
    AssetLoader* _loader = nullptr;
    std::shared_ptr<Atlas> _atlas;
};

// The global record's theme, counters and flags as the board and the move pipeline use them.
class FakeGlobal final : public IGlobal {
public:
    int themeId = 1;
    bool vibrateMute = false;
    // Opening sets the count to 1 and does not add, so two openings still give one use. Using it
    // takes one off without checking, so ask PropCrashNumCanUse first.
    int propCrashNum = 0;
    int nonePPStep = 0;
    bool isFirstAM = false;
    // Counts the calls of ClearPPStep, which a test could not tell from nonePPStep when that was
    // already 0.
    int clears = 0;

    bool Mute() const override { return false; }
    bool VibrateMute() const override { return vibrateMute; }
    int ThemeId() const override { return themeId; }
    bool IsNeedNovice() const override { return false; }
    // The other props are never available, which leaves the crash prop as the only one a test can
    // switch on.
    bool PropDoubleNumCanUse() const override { return false; }
    bool PropShuffleNumCanUse() const override { return false; }
    bool PropFilterNumCanUse() const override { return false; }
    bool PropMultipleNumCanUse() const override { return false; }
    bool PropCrashNumCanUse() const override { return propCrashNum > 0; }
    int PropDoubleNum() const override { return 0; }
    int PropShuffleNum() const override { return 0; }
    int PropFilterNum() const override { return 0; }
    int PropMultipleNum() const override { return 0; }
    int64_t FristLoginTimeStamp() const override { return 0; }
    void SetMute(bool) override {}
    void SetVibrateMute(bool mute) override { vibrateMute = mute; }
    bool FirstEntryGame() override { return false; }
    void UsePropShuffle() override {}
    void UsePropMultiple() override {}
    void UsePropFilter() override {}
    void UsePropDouble() override {}
    void OpenPropCrash() override { propCrashNum = 1; }
    void UsePropCrash() override { --propCrashNum; }
    void ChangeTheme() override {}
    bool CheckIsFristPP() override { return false; }
    // Reads and clears the flag in one step: after a test sets it, the first call returns true and
    // the following ones false.
    bool CheckIsFirstAM() override { return std::exchange(isFirstAM, false); }
    // Only looks at the counter, while AddNonePPStep raises it first. From 0, three additions
    // return false, false, true, and both methods then stay true until ClearPPStep.
    bool CheckNonePPStep() override { return nonePPStep > 2; }
    bool AddNonePPStep() override { return ++nonePPStep > 2; }
    void ClearPPStep() override {
        nonePPStep = 0;
        ++clears;
    }
    bool CheckSignIsComplete() override { return false; }
    ESignStaus GetSignStatus(ServerTimeData, int) override { return ESignStaus::ESignCannt; }
    void SureSignIn(int) override {}
    bool CheckFreeTimesAndUse() override { return false; }
    void HasNovice() override {}
    Task<bool> CheckFocePopSign() override { co_return false; }
    void SaveFristLoginTimeStamp(int64_t) override {}
};

}  // namespace pm::test
