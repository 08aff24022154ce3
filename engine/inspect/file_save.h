// Saving the inspector's edits into the scene and template files they came from: each value
// is written where the file holds it (a component's field, an object's property, or an
// override of a template copy), everything else of the file is kept as it stands (order of
// keys, layout, other values), the result is checked as the loader would read it, and only
// then does it replace the file (a temporary file renamed over it).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/inspect/edit_history.h"

namespace bz::inspect {

// What the writer needs to know of templates that a file copies.
struct TemplateFacts {
    // The root object's name of a template (a copy without "name" keeps it).
    std::function<std::string(std::string_view templateName)> rootName;
    // How many components of a type the template's root has.
    std::function<int(std::string_view templateName, std::string_view type)> rootComponents;
    // From the templates in the asset registry.
    static TemplateFacts FromRegistry();
};

// Writes one value into a file's text; the problem, or empty (text is then changed).
std::string WriteValue(std::string& text, const SaveTarget& target, const nlohmann::json& value,
                       const TemplateFacts& facts);

// A check of a file's new text before it replaces the file: its problems, none when valid.
using FileCheck = std::function<std::vector<std::string>(std::string_view file, std::string_view text)>;

// Writes every pending value into its file under assetsDir. A file with any problem is left
// as it was; the problems come back one a line ("scenes/main.json: Managers: ...").
// written, when given, receives each file written (relative to assets/) with its new text.
struct WrittenFile {
    std::string file;
    std::string text;
};
std::vector<std::string> SaveEdits(const std::filesystem::path& assetsDir,
                                   const std::vector<EditHistory::Pending>& pending, const TemplateFacts& facts,
                                   const FileCheck& check, std::vector<WrittenFile>* written = nullptr);

}  // namespace bz::inspect
