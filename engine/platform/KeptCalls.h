#pragma once
// A tree's drawing calls, kept from one frame to the next. A subtree that nothing has stamped since the last
// frame (see Node::ChangedAt) and that is placed as it was is not walked: its drawn nodes and their calls are
// taken as they were, and a child of a steady parent is taken without being read. In a walked subtree, a node
// keeps its calls while its own drawing is unstamped (Node::DrawnAt) and it is placed as it was. A kept call
// is the same object from frame to frame.
#include "engine/core/Math.h"
#include "engine/platform/DrawOps.h"
#include "engine/platform/ImagePlacement.h"
#include "engine/scene/Node.h"

#include <SDL_rect.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace pm::render {

// Where a node draws: what its calls were made for besides its own fields.
struct Context {
    Affine world;
    float alpha;
    std::pair<int, int> order;     // (has a sorting order, the order)
    std::optional<SDL_Rect> clip;  // screen pixels, inside scroll views
};

// A drawn node's calls, and the images they draw, held while they are shown.
struct Drawn {
    std::vector<DrawOp> ops;
    std::array<std::shared_ptr<const TargetImage>, 3> images;
    // What they were made for, which debug builds check kept calls against.
    const Node* node = nullptr;
    Context ctx;
};

class KeptCalls {
public:
    // Makes a drawn node's calls into `drawn`; false when they were made from images that only pass through
    // (a face not kept yet, a text raster of a near size), so that the node is drawn anew in the next frame.
    using Build = std::function<bool(const Node& node, const Context& ctx, Drawn& drawn)>;

    // This frame's calls of the tree under `root`, appended to `calls` in drawing order: by sorting order,
    // then tree order. `lastEpoch` is the epoch the last frame ended; `fresh` walks everything anew.
    void Walk(const Node& root, const Space& space, uint64_t lastEpoch, bool fresh, const Build& build,
              std::vector<const DrawOp*>& calls);
    // Once the frame is drawn: the last frame's calls that this one did not keep are let go.
    void EndFrame();

private:
    // A drawn node in a frame's list: all a kept one is read for.
    struct Placed {
        uint32_t drawn;  // its place in the pool
        uint32_t count;
        const DrawOp* ops;
        uint64_t nodeId;
        std::pair<int, int> order;
    };
    // A walked node, with where its subtree's drawn nodes lay in the last frame relative to its parent's, and
    // its children that were walked or kept, in order.
    struct Entry {
        uint64_t id = 0;
        Context ctx;
        uint32_t offset = 0, count = 0;
        std::vector<Entry> children;
    };

    Entry WalkNode(const Node& node, const Context& ctx, Entry* last, uint32_t lastBegin);
    void Carry(uint32_t lastBegin, uint32_t count);
    void BuildNode(const Node& node, const Context& ctx);
    void Check(const Node& root) const;

    std::deque<Drawn> _pool;        // stays where it is, so kept calls keep their addresses
    std::vector<uint32_t> _spare;   // free places in the pool
    std::vector<Placed> _now, _last;  // the drawn nodes of this frame and the last, in tree order
    std::vector<char> _carried;     // by place in `_last`: kept in this frame
    std::vector<Placed> _sorted;
    std::optional<Entry> _root;
    std::optional<Space> _space;
    // Of the walk under way.
    uint64_t _lastEpoch = 0;
    const Build* _build = nullptr;
};

}  // namespace pm::render
