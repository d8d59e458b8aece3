#pragma once
// The level service: level, progress, score, multiplier, the saved board and new tile values.
#include "game/level/LevelData.h"

#include <utility>
#include <vector>

namespace pm {

class ILevel {
public:
    virtual ~ILevel() = default;
    virtual int Level() const = 0;
    virtual int LevelStep() const = 0;
    virtual double Score() const = 0;
    virtual int MinValue() const = 0;
    virtual int MaxValue() const = 0;
    virtual int Multiple() const = 0;
    virtual int ShufflePropCount() const = 0;
    virtual int FilterPropCount() const = 0;
    virtual int DoublePropCount() const = 0;
    virtual int MultiplePropCount() const = 0;
    // The saved board with every empty cell filled (a new random board on first play).
    virtual std::vector<NodeDb> GetData() = 0;
    virtual void ResetDate() = 0;
    // (index, value) pairs: each sets that cell's value.
    virtual void SetData(const std::vector<std::pair<int, int>>& data) = 0;
    virtual void LevelUp() = 0;
    virtual void AddLevelStep(int num) = 0;
    virtual void ClearLevelStep() = 0;
    virtual void LevelUpMultiple(bool force) = 0;
    virtual void AddScore(double value) = 0;
    virtual void AddShuffleProp() = 0;
    virtual void AddFilterProp() = 0;
    virtual void AddDoubleProp() = 0;
    virtual void AddMultipleProp() = 0;
    virtual void AddMinValue() = 0;
    virtual void AddMaxValue() = 0;
    virtual int RanNodeGrade() = 0;
    virtual void SaveMatrix(const std::vector<NodeDb>& data) = 0;
};

}  // namespace pm
