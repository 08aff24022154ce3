// Which objects the inspector's tree lists: those whose name holds the search text (any
// case), that are active when only active ones are wanted, and on the wanted layer; with
// every ancestor of a listed object, so a match is always seen where it sits.
#pragma once

#include <string>
#include <vector>

#include "engine/core/game_object.h"

namespace bz::inspect {

struct TreeFilter {
    std::string text;         // part of the name; empty matches every name
    bool activeOnly = false;  // active in the hierarchy
    int layer = -1;           // 0-31, or -1 for every layer
    bool empty() const { return text.empty() && !activeOnly && layer < 0; }
};

struct TreeRow {
    GameObject* object = nullptr;
    int depth = 0;         // 0 for a top-level object
    bool matches = false;  // false for an ancestor listed only for a match below it
};

bool Matches(const GameObject& object, const TreeFilter& filter);
// The rows of the tree below roots, depth first in child order.
std::vector<TreeRow> FilterTree(const std::vector<GameObject*>& roots, const TreeFilter& filter);
// The top-level objects of a world's object list, in order.
std::vector<GameObject*> TopLevel(const std::vector<GameObject*>& objects);

}  // namespace bz::inspect
