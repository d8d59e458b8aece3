#pragma once
// The level service: owns the "LevelData" record and draws the values of new tiles with fixed weights.
#include "engine/core/Random.h"
#include "game/level/ILevel.h"
#include "game/persist/IWriteable.h"

#include <functional>
#include <tuple>
#include <vector>

namespace pm {

class LevelController final : public ILevel {
public:
    using Dependencies = std::tuple<IWriteable, Random>;
    // The board's row count, asked whenever a board is made or completed.
    using RowSource = std::function<int()>;

    // One entry of the weight table: `Grade` is drawn when the draw falls at or below `ComparMaxValue`.
    struct NodeRanInfo {
        int Grade;
        int Weights;
        int ComparMaxValue;
    };

    // `rows` defaults to the screen fit's row count.
    LevelController(IWriteable& writeable, Random& random, RowSource rows = {});

    int Level() const override { return _levelData.Level; }
    int LevelStep() const override { return _levelData.LevelStep; }
    double Score() const override { return _levelData.Score; }
    int MinValue() const override { return 1; }
    int MaxValue() const override { return 6; }
    int Multiple() const override { return _levelData.Multiple; }
    int ShufflePropCount() const override { return _levelData.ShufflePropCount; }
    int FilterPropCount() const override { return _levelData.FilterPropCount; }
    int DoublePropCount() const override { return _levelData.DoublePropCount; }
    int MultiplePropCount() const override { return _levelData.MultiplePropCount; }

    std::vector<NodeDb> GetData() override;
    void ResetDate() override;
    void SetData(const std::vector<std::pair<int, int>>& data) override;
    void LevelUp() override;
    void AddLevelStep(int num) override;
    void ClearLevelStep() override;
    void LevelUpMultiple(bool force) override;
    void AddScore(double value) override;
    void AddShuffleProp() override;
    void AddFilterProp() override;
    void AddDoubleProp() override;
    void AddMultipleProp() override;
    void AddMinValue() override {}
    void AddMaxValue() override {}
    int RanNodeGrade() override;
    void SaveMatrix(const std::vector<NodeDb>& data) override;

    const std::vector<NodeRanInfo>& RanInfos() const { return _ranInfos; }

private:
    void AddRanInfo(int grade, int weights);
    std::vector<NodeDb> NewBoard(int length);
    void Save();

    IWriteable& _writeable;
    Random& _random;
    RowSource _rows;
    Collection<LevelData> _levelCollection;
    LevelData _levelData;
    std::vector<NodeRanInfo> _ranInfos;
};

}  // namespace pm
