/*
 * Adds template copies until a parent has enough rows, or hides the surplus ones without deleting
 * them.
 */
#include "game/ui/SimpleChildrenCon.h"

#include <algorithm>

namespace pm {

void SimpleChildrenCon::MakeItems(const std::function<std::unique_ptr<Node>()>& makeTemplate, Node& parent,
                                  int needCount) {
    const int count = static_cast<int>(parent.ChildCount());
    if (count < needCount) {
        for (int i = count; i < needCount; ++i) parent.AddChild(makeTemplate());
        return;
    }
    // With 5 rows and 3 needed, rows 3 and 4 are hidden; a negative need hides all.
    for (int i = std::max(needCount, 0); i < count; ++i) parent.Child(static_cast<size_t>(i))->SetActive(false);
}

}  // namespace pm
