/*
 * Keeps the level record in memory and writes it back through Save after each change. New tile
 * values come from a weighted table that the constructor fills, and both new boards and gaps in a
 * saved one are drawn from it.
 */
#include "game/level/LevelController.h"

#include "game/rewardclient/RdmApi.h"

#include "engine/core/Log.h"
#include "game/board/AdapScreenHelper.h"
#include "game/persist/OpenOrCreate.h"

namespace pm {

LevelController::LevelController(IWriteable& writeable, Random& random, RowSource rows)
    : _writeable(writeable),
      _random(random),
      _rows(rows ? std::move(rows) : RowSource([] { return AdapScreenHelper::Row(); })) {
    _levelData = OpenOrCreate(writeable, "LevelData", _levelCollection, LevelData{});
    AddRanInfo(1, 2);
    AddRanInfo(2, 5);
    AddRanInfo(3, 10);
    AddRanInfo(4, 30);
    AddRanInfo(5, 50);
    AddRanInfo(6, 50);
}

void LevelController::AddRanInfo(int grade, int weights) {
    // Stores running sums, so the weights 2, 5, 10, 30, 50, 50 become the limits 2, 7, 17, 47, 97,
    // 147.
    int below = _ranInfos.empty() ? 0 : _ranInfos.back().ComparMaxValue;
    _ranInfos.push_back(NodeRanInfo{grade, weights, below + weights});
}

void LevelController::Save() { _levelCollection.Update(_levelData); }

int LevelController::RanNodeGrade() {
    // Picks the first grade whose limit reaches r: r = 2 gives grade 1, r = 8 passes 2 and 7 and
    // gives grade 3. The table must not be empty.
    int r = _random.RangeInclusive(1, _ranInfos.back().ComparMaxValue);
    for (const NodeRanInfo& info : _ranInfos)
        if (info.ComparMaxValue >= r) return info.Grade;
    Log::Info("RanNodeInfo失败");
    return _ranInfos.back().Grade;
}

std::vector<NodeDb> LevelController::NewBoard(int length) {
    std::vector<NodeDb> board;
    board.reserve(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) board.push_back(NodeDb{RanNodeGrade(), 0});
    return board;
}

// Not a plain read: it may create, resize or fill the board, and saves the result so that the next
// call returns the same tiles.
std::vector<NodeDb> LevelController::GetData() {
    int length = _rows() * 5;
    if (!_levelData.NodeDbData) {
        _levelData.NodeDbData = NewBoard(length);
    } else {
        auto& board = *_levelData.NodeDbData;
        // A board saved for another screen shape keeps its lower rows and gains or loses rows at the top.
        board.resize(static_cast<size_t>(length));
        for (NodeDb& cell : board)
            if (cell.P <= 0) cell.P = RanNodeGrade();
    }
    Save();
    return *_levelData.NodeDbData;
}

// Clears score and board only; level, multiplier and prop counts stay.
void LevelController::ResetDate() {
    _levelData.Score = 0;
    _levelData.NodeDbData = NewBoard(_rows() * 5);
    Save();
}

void LevelController::SetData(const std::vector<std::pair<int, int>>& data) {
    // Without a saved board the size is 0, so every pair is skipped and the empty optional is
    // never dereferenced.
    size_t size = _levelData.NodeDbData ? _levelData.NodeDbData->size() : 0;
    for (auto [index, value] : data) {
        if (index < 0 || static_cast<size_t>(index) >= size) {
            Log::Error("LevelController.SetData: cell {} is not on the saved board of {} cells", index, size);
            continue;
        }
        (*_levelData.NodeDbData)[static_cast<size_t>(index)].P = value;
    }
    Save();
}

void LevelController::LevelUp() {
    ++_levelData.Level;
    Save();
    // The reward client never runs ahead of the saved level, also when the level-up lands in a later batch.
    _writeable.Db().WhenSaved([level = _levelData.Level] { RdmNS::RdmApi::SetLevel(level); });
}

void LevelController::AddLevelStep(int num) {
    _levelData.LevelStep += num;
    Save();
}

void LevelController::ClearLevelStep() {
    _levelData.LevelStep = 0;
    Save();
}

void LevelController::LevelUpMultiple(bool force) {
    // Unforced calls count only at levels divisible by ten, such as 10 or 20.
    if (!force && _levelData.Level % 10 != 0) return;
    ++_levelData.Multiple;
    Save();
}

void LevelController::AddScore(double value) {
    // The multiplier applies at the time of scoring: 8 points at multiple 3 add 24.
    _levelData.Score += _levelData.Multiple * value;
    Save();
}

void LevelController::AddShuffleProp() {
    ++_levelData.ShufflePropCount;
    Save();
}

void LevelController::AddFilterProp() {
    ++_levelData.FilterPropCount;
    Save();
}

void LevelController::AddDoubleProp() {
    ++_levelData.DoublePropCount;
    Save();
}

void LevelController::AddMultipleProp() {
    ++_levelData.MultiplePropCount;
    Save();
}

void LevelController::SaveMatrix(const std::vector<NodeDb>& data) {
    _levelData.NodeDbData = data;
    Save();
}

}  // namespace pm
