#pragma once
// An axis-aligned box in world units, given by its centre and size.
#include "engine/core/Math.h"

namespace pm {

struct Bounds {
    Vec3 center;
    Vec3 size;
    Vec3 Extents() const { return size * 0.5f; }
};

}  // namespace pm
