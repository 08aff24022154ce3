/*
 * Turns object hierarchies into a flat list of rows, leaving out branches in which nothing passes
 * the filter. FilterTree starts at each live root, AddRows walks down from it, and Matches decides
 * for a single object.
 */
#include "engine/inspect/tree_filter.h"

#include <algorithm>
#include <cctype>

namespace bz::inspect {

namespace {

bool ContainsAnyCase(const std::string& name, const std::string& text) {
    if (text.empty()) return true;
    // tolower is undefined for negative values, so bytes above 127 have to arrive as unsigned
    // char.
    auto lower = [](unsigned char c) { return static_cast<char>(std::tolower(c)); };
    auto it = std::search(name.begin(), name.end(), text.begin(), text.end(),
                          [&](char a, char b) { return lower(a) == lower(b); });
    return it != name.end();
}

// Adds the rows of object's subtree; true when anything of it was listed.
bool AddRows(GameObject* object, int depth, const TreeFilter& filter, std::vector<TreeRow>& rows) {
    const size_t at = rows.size();
    const bool self = Matches(*object, filter);
    rows.push_back({object, depth, self});
    bool below = false;
    // The recursive call stands to the left of ||, so each live child is visited even after one
    // has matched.
    for (Transform* child : object->transform()->rawChildren())
        if (!child->gameObject()->destroyed()) below = AddRows(child->gameObject(), depth + 1, filter, rows) || below;
    // The row went in first to stand above its children. Without a match below, they have removed
    // theirs, so only this one goes.
    if (!self && !below) rows.resize(at);
    return self || below;
}

}  // namespace

bool Matches(const GameObject& object, const TreeFilter& filter) {
    if (filter.activeOnly && !object.activeInHierarchy()) return false;
    if (filter.layer >= 0 && object.layer() != filter.layer) return false;
    return ContainsAnyCase(object.name(), filter.text);
}

std::vector<TreeRow> FilterTree(const std::vector<GameObject*>& roots, const TreeFilter& filter) {
    std::vector<TreeRow> rows;
    for (GameObject* root : roots)
        if (!root->destroyed()) AddRows(root, 0, filter, rows);
    return rows;
}

std::vector<GameObject*> TopLevel(const std::vector<GameObject*>& objects) {
    std::vector<GameObject*> out;
    for (GameObject* go : objects)
        if (!go->transform()->parent()) out.push_back(go);
    return out;
}

}  // namespace bz::inspect
