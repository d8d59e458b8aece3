#pragma once
// The pool of connection lines drawn between consecutive cells of the path being dragged.
#include "engine/assets/AssetLoader.h"
#include "engine/assets/NodePool.h"
#include "engine/platform/SceneRoots.h"
#include "game/board/INode.h"
#include "game/board/Line.h"

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>

namespace pm {

class LineController final : public ILine {
public:
    using Dependencies = std::tuple<AssetLoader, SceneRoots>;
    static constexpr const char* kTemplate = "Game/Line";
    static constexpr const char* kContainer = "[Line]";

    LineController(AssetLoader& vfs, SceneRoots& roots);
    ~LineController() override;
    LineController(const LineController&) = delete;
    LineController& operator=(const LineController&) = delete;

    Task<void> PreLoad(int preloadCount, int threshold, int x, int y) override;
    void RentLine(Vec3 start, Vec3 end, Rgba color) override;
    void ReturnLine(Vec3 start, Vec3 end) override;
    void ReturnAllLines() override;

    size_t RentedCount() const { return _linesMap.size(); }
    // The map key of a line: (start, end) and (end, start) are two lines.
    static std::string Key(Vec3 start, Vec3 end);

private:
    NodeHandle _parent;
    std::unique_ptr<NodePool> _pool;
    std::unordered_map<const Node*, std::unique_ptr<Line>> _views;
    std::map<std::string, Line*> _linesMap;
};

}  // namespace pm
