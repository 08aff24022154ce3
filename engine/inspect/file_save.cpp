/*
 * Puts pending values into the text of their files and replaces each file once all its values fit.
 * SaveEdits groups the values by file, reads each file once and passes its text through WriteValue
 * for one value after another, then through the check, then to a rename. WriteValue scans the text
 * into nodes, follows the object path as far as the file spells it out, and treats what is left as
 * a path inside a template copy, which is set through that copy's overrides. A problem holds back
 * its own file while the others are still saved.
 */
#include "engine/inspect/file_save.h"

#include <fstream>
#include <map>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/core/asset.h"
#include "engine/core/template.h"
#include "engine/inspect/json_text.h"
#include "engine/io/asset_path.h"

namespace bz::inspect {

namespace fs = std::filesystem;
using nlohmann::json;

// The functions look the template up at each call, so they see the registry as it is when a file
// is saved.
TemplateFacts TemplateFacts::FromRegistry() {
    TemplateFacts f;
    f.rootName = [](std::string_view name) -> std::string {
        auto t = AssetRegistry::Get().Find<Template>(name);
        if (t && t->root()) return t->root()->name();
        // Without a loaded template the last part of its name stands in: "enemies/eye" gives
        // "eye". With no slash, rfind gives npos, and adding 1 wraps to 0, which keeps the whole
        // name.
        return std::string(name.substr(name.rfind('/') + 1));
    };
    f.rootComponents = [](std::string_view name, std::string_view type) {
        auto t = AssetRegistry::Get().Find<Template>(name);
        int n = 0;
        if (t && t->root())
            for (const auto& c : t->root()->components())
                if (c->typeName() == type) ++n;
        return n;
    };
    return f;
}

namespace {

std::vector<std::string> Split(std::string_view path) {
    std::vector<std::string> parts;
    // An empty path has no parts, where the loop below would give one empty part.
    if (path.empty()) return parts;
    size_t start = 0;
    for (;;) {
        size_t slash = path.find('/', start);
        parts.emplace_back(path.substr(start, slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return parts;
}

std::string Join(const std::vector<std::string>& parts, size_t from) {
    std::string out;
    for (size_t i = from; i < parts.size(); ++i) out += (out.empty() ? "" : "/") + parts[i];
    return out;
}

// Reads names out of a scanned text. It keeps a view and references, so it is valid only while the
// text is unchanged and the spans and facts live.
class FileWalk {
public:
    FileWalk(std::string_view text, const JsonSpans& spans, const TemplateFacts& facts)
        : text_(text), spans_(spans), facts_(facts) {}

    std::string StringAt(size_t node) const {
        const JsonSpans::Node& n = spans_.node(node);
        try {
            // Parsing the slice, quotes included, resolves escapes, so names compare by their real
            // characters. Anything but a string gives an empty result.
            json v = json::parse(text_.substr(n.begin, n.end - n.begin));
            return v.is_string() ? v.get<std::string>() : std::string();
        } catch (const std::exception&) {
            return {};
        }
    }
    std::string TemplateOf(size_t object) const {
        auto t = spans_.Find(object, "template");
        return t ? StringAt(*t) : std::string();
    }
    // The name the loader gives an object of the file.
    std::string NameOf(size_t object) const {
        if (auto n = spans_.Find(object, "name")) return StringAt(*n);
        if (std::string t = TemplateOf(object); !t.empty()) return facts_.rootName(t);
        return "GameObject";
    }
    // The first object of a list node with that name.
    std::optional<size_t> FindIn(std::optional<size_t> list, std::string_view name) const {
        if (!list || spans_.node(*list).kind != JsonSpans::Kind::Array) return std::nullopt;
        for (size_t item : spans_.node(*list).items)
            if (spans_.node(item).kind == JsonSpans::Kind::Object && NameOf(item) == name) return item;
        return std::nullopt;
    }

private:
    std::string_view text_;
    const JsonSpans& spans_;
    const TemplateFacts& facts_;
};

}  // namespace

std::string WriteValue(std::string& text, const SaveTarget& target, const json& value, const TemplateFacts& facts) {
    std::string problem;
    // Scanned anew on each call, because the value written before has moved the positions in the
    // text.
    std::optional<JsonSpans> spans = JsonSpans::Scan(text, problem);
    if (!spans) return problem;
    FileWalk walk(text, *spans, facts);
    const std::vector<std::string> parts = Split(target.objectPath);
    const std::string where = target.objectPath.empty() ? "the root" : "\"" + target.objectPath + "\"";

    // The object in the file, and the path left inside a template copy it holds.
    size_t object = 0;
    // A template file is itself the root object, node 0, so its path is followed from the first
    // part. In a scene the first part is looked up in "objects" and the walk goes on from the
    // second.
    size_t next = 0;
    if (!target.isTemplate) {
        if (parts.empty()) return "no object path";
        auto top = walk.FindIn(spans->Find(0, "objects"), parts[0]);
        if (!top) return "no object " + where + " in the file (made while playing?)";
        object = *top;
        next = 1;
    } else if (spans->node(0).kind != JsonSpans::Kind::Object) {
        return "the file is not one object";
    }
    std::string inside;
    // Children written in the file come first. At the first part not found there, the object must
    // be a template copy, and the rest of the path lies inside it: for "Managers/Frame/Label",
    // with no "Frame" under a copy called "Managers", inside becomes "Frame/Label".
    for (; next < parts.size(); ++next) {
        if (auto child = walk.FindIn(spans->Find(object, "children"), parts[next])) {
            object = *child;
            continue;
        }
        if (walk.TemplateOf(object).empty())
            return "no object " + where + " in the file (made while playing?)";
        inside = Join(parts, next);
        break;
    }

    const std::string templateName = walk.TemplateOf(object);
    if (target.componentType.empty()) {
        // The spans no longer match the text after a write, so each write is also the end of the
        // function.
        if (!inside.empty()) return SetJsonMemberAt(text, *spans, object, {"overrides", inside, target.field}, value);
        return SetJsonMemberAt(text, *spans, object, {target.field}, value);
    }
    // On the copy's own object, the template's components are numbered before those the file adds.
    // If the template root has one Spawner, ordinal 0 is set by an override and ordinal 1 is the
    // first Spawner in the copy's "components".
    const int fromTemplate =
        !inside.empty() ? 1 : templateName.empty() ? 0 : facts.rootComponents(templateName, target.componentType);
    if (target.ordinal < fromTemplate) {
        // An override names the first component of a type only.
        if (target.ordinal > 0)
            return "the " + std::to_string(target.ordinal + 1) + "th " + target.componentType +
                   " of a template copy cannot be set by an override";
        return SetJsonMemberAt(text, *spans, object, {"overrides", inside + ":" + target.componentType, target.field},
                               value);
    }
    int wanted = target.ordinal - fromTemplate;
    if (auto comps = spans->Find(object, "components"); comps && spans->node(*comps).kind == JsonSpans::Kind::Array) {
        for (size_t c : spans->node(*comps).items) {
            auto type = spans->Find(c, "type");
            if (!type || walk.StringAt(*type) != target.componentType) continue;
            // Counts down over components of the wanted type alone: from 1, the first match leaves
            // 0 and the second is the one written.
            if (wanted-- == 0) return SetJsonMemberAt(text, *spans, c, {target.field}, value);
        }
    }
    return "no " + target.componentType + " on " + where + " in the file";
}

namespace {

std::string WriteFileAtomically(const fs::path& file, const std::string& text) {
    fs::path tmp = file;
    // Staying in the same folder keeps the rename within one file system. FileWatcher ignores this
    // ending, so it reports the finished file and not the temporary one.
    tmp += ".saving";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        // Buffered text may fail to reach the disk only here, so the stream is flushed before its
        // state is tested. The block then closes it ahead of the rename.
        out.flush();
        if (!out) return "cannot write " + tmp.string();
    }
    std::error_code ec;
    fs::rename(tmp, file, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return "cannot replace " + file.string() + ": " + ec.message();
    }
    return {};
}

}  // namespace

std::vector<std::string> SaveEdits(const fs::path& assetsDir, const std::vector<EditHistory::Pending>& pending,
                                   const TemplateFacts& facts, const FileCheck& check,
                                   std::vector<WrittenFile>* written) {
    std::vector<std::string> problems;
    std::map<std::string, std::vector<const EditHistory::Pending*>> byFile;
    // The map sorts by name, so this list keeps the files in the order they first appear in
    // pending.
    std::vector<std::string> order;
    for (const EditHistory::Pending& p : pending) {
        auto [it, fresh] = byFile.try_emplace(p.target.file);
        if (fresh) order.push_back(p.target.file);
        it->second.push_back(&p);
    }
    for (const std::string& file : order) {
        Result<std::filesystem::path> path = ResolveAssetPath(assetsDir, file);
        // A path that does not resolve is carried over as a read error, so both failures are
        // reported in one place.
        Result<std::string> read = path ? ReadTextFile(*path) : Result<std::string>(path.error());
        if (!read) {
            problems.push_back(file + ": " + read.error().problem);
            continue;
        }
        std::string& text = *read;
        const size_t before = problems.size();
        // Goes on after a failure so that every value that does not fit is reported at once; the
        // text may then be half changed, and the count below keeps it from being written.
        for (const EditHistory::Pending* p : byFile[file]) {
            const std::string slot =
                (p->target.objectPath.empty() ? "." : p->target.objectPath) + ": " +
                (p->target.componentType.empty() ? "" : p->target.componentType + ".") + p->target.field;
            if (std::string w = WriteValue(text, p->target, p->value, facts); !w.empty())
                problems.push_back(file + ": " + slot + ": " + w);
        }
        if (problems.size() != before) continue;
        if (check) {
            std::vector<std::string> found = check(file, text);
            if (!found.empty()) {
                problems.insert(problems.end(), found.begin(), found.end());
                continue;
            }
        }
        if (std::string w = WriteFileAtomically(*path, text); !w.empty()) problems.push_back(file + ": " + w);
        else if (written) written->push_back({file, text});
    }
    return problems;
}

}  // namespace bz::inspect
