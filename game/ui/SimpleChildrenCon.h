#pragma once
// Row containers: make a parent hold at least as many rows as needed, and hide the rows beyond them.
#include "engine/scene/Node.h"

#include <functional>
#include <memory>

namespace pm {

class SimpleChildrenCon final {
public:
    SimpleChildrenCon() = delete;

    // `makeTemplate` builds one copy of the row template. Rows that stay are not shown again here: the caller
    // shows each row that it fills.
    static void MakeItems(const std::function<std::unique_ptr<Node>()>& makeTemplate, Node& parent, int needCount);
};

}  // namespace pm
