#include "game/board/LineController.h"

#include <spdlog/fmt/fmt.h>

namespace pm {

LineController::LineController(AssetLoader& vfs, SceneRoots& roots) {
    Node& parent = roots.world.AddChild(kContainer);
    _parent = parent.Handle();
    _pool = std::make_unique<NodePool>(vfs, kTemplate, parent);
}

LineController::~LineController() {
    _linesMap.clear();
    _pool.reset();
    _views.clear();
    if (Node* parent = _parent.Get()) parent->Destroy();
}

std::string LineController::Key(Vec3 start, Vec3 end) {
    return fmt::format("({:.2f}, {:.2f}, {:.2f})-({:.2f}, {:.2f}, {:.2f})", start.x, start.y, start.z, end.x, end.y,
                       end.z);
}

Task<void> LineController::PreLoad(int preloadCount, int threshold, int, int) {
    _linesMap.clear();
    // Lines cross into the tiles they join, so they draw over the tiles, whichever pool was made first.
    if (Node* parent = _parent.Get(); parent && parent->Parent())
        parent->SetSiblingIndex(parent->Parent()->ChildCount());
    co_await _pool->PreLoad(preloadCount, threshold);
}

void LineController::RentLine(Vec3 start, Vec3 end, Rgba color) {
    const std::string key = Key(start, end);
    // The same pair drawn twice keeps one line, so none is left on the board unowned.
    if (_linesMap.count(key)) ReturnLine(start, end);
    Node& instance = _pool->Rent(*_parent.Get());
    auto& slot = _views[&instance];
    if (!slot) slot = std::make_unique<Line>(instance);
    slot->Show(color, start, end);
    _linesMap[key] = slot.get();
}

void LineController::ReturnLine(Vec3 start, Vec3 end) {
    auto it = _linesMap.find(Key(start, end));
    if (it == _linesMap.end()) return;
    _pool->Return(it->second->Root());
    _linesMap.erase(it);
}

void LineController::ReturnAllLines() {
    for (auto& [key, line] : _linesMap) _pool->Return(line->Root());
    _linesMap.clear();
}

}  // namespace pm
