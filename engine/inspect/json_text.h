// Edits of a JSON file's text that keep everything else as the designer wrote it: the
// order of keys, the layout, the other values byte for byte. A value is replaced where it
// stands; a new key goes after the object's last one, on its own line when the object is
// laid out one key a line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace bz::inspect {

// Where every value of a valid JSON text lies. Node 0 is the document's value.
class JsonSpans {
public:
    enum class Kind { Object, Array, Scalar };
    struct Member {
        std::string key;
        size_t keyBegin = 0;  // offset of the key's opening quote
        size_t value = 0;     // node index
    };
    struct Node {
        Kind kind = Kind::Scalar;
        size_t begin = 0, end = 0;  // [begin, end) of the value's text
        std::vector<Member> members;  // objects, in file order
        std::vector<size_t> items;    // arrays
    };

    // Null with problem set when the text is not JSON.
    static std::optional<JsonSpans> Scan(std::string_view text, std::string& problem);

    const Node& node(size_t index) const { return nodes_[index]; }
    // The member's node of an object node, or none.
    std::optional<size_t> Find(size_t object, std::string_view key) const;

private:
    std::vector<Node> nodes_;
    friend class JsonScanner;
};

// One value as a designer would write it: compact, floats in their shortest form
// (0.3, not 0.30000001192092896), ", " between items.
std::string FormatJsonValue(const nlohmann::json& value);

// Puts value at the path of object keys below node 0 of text, making the objects on the
// way that are missing. Every key but the last must name an object (or be missing). The
// text must be valid JSON; returns the problem, empty on success.
std::string SetJsonMember(std::string& text, const std::vector<std::string>& keys, const nlohmann::json& value);

// The same below a given node of a scan of text (the scan is stale afterwards).
std::string SetJsonMemberAt(std::string& text, const JsonSpans& spans, size_t object,
                            const std::vector<std::string>& keys, const nlohmann::json& value);

}  // namespace bz::inspect
