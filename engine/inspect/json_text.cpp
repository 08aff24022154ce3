/*
 * Finds the byte range of each value in a JSON text and uses those ranges to change one member in
 * place. Scan has the JSON library accept the text, then a recursive scanner fills a flat vector
 * of nodes that refer to one another by index. SetJsonMemberAt walks the keys down those nodes and
 * makes a single replace or insert, with the new value written by FormatJsonValue. The offsets
 * belong to the text as scanned, so a further edit needs a new scan, which SetJsonMember makes per
 * call.
 */
#include "engine/inspect/json_text.h"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

namespace bz::inspect {

using nlohmann::json;

// A single cursor, pos_, moves forward over the text as each method reads its part; on failure its
// offset goes into the problem. The scanner holds a view of the text and a reference to the
// result, so both must outlive it.
class JsonScanner {
public:
    JsonScanner(std::string_view text, JsonSpans& out) : text_(text), out_(out) {}

    bool Run(std::string& problem) {
        SkipSpace();
        if (!Value(0)) {
            problem = "not JSON at offset " + std::to_string(pos_);
            return false;
        }
        SkipSpace();
        if (pos_ != text_.size()) {
            problem = "text after the JSON value at offset " + std::to_string(pos_);
            return false;
        }
        return true;
    }

private:
    // Bounds the recursion of Value, and with it the stack. The document's value is at depth 0,
    // and a value at depth 513 ends the scan with a problem.
    static constexpr int kMaxDepth = 512;

    void SkipSpace() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\r' || text_[pos_] == '\t'))
            ++pos_;
    }
    bool String(std::string* out) {
        if (pos_ >= text_.size() || text_[pos_] != '"') return false;
        size_t start = pos_++;
        while (pos_ < text_.size() && text_[pos_] != '"') pos_ += text_[pos_] == '\\' ? 2 : 1;
        // A backslash skips two characters, so an escaped quote does not end the string. That step
        // can carry pos_ past the end, hence >= rather than ==.
        if (pos_ >= text_.size()) return false;
        ++pos_;
        if (out) {
            // Keys are decoded by the JSON library, which knows every escape.
            try {
                *out = json::parse(text_.substr(start, pos_ - start)).get<std::string>();
            } catch (const std::exception&) {
                return false;
            }
        }
        return true;
    }
    // Must run before the value's first character is consumed, since begin is taken from pos_. It
    // returns an index because a reference would dangle once nested values make the vector grow.
    size_t NewNode(JsonSpans::Kind kind) {
        out_.nodes_.push_back({});
        out_.nodes_.back().kind = kind;
        out_.nodes_.back().begin = pos_;
        return out_.nodes_.size() - 1;
    }
    bool Value(int depth) {
        if (depth > kMaxDepth || pos_ >= text_.size()) return false;
        const char c = text_[pos_];
        if (c == '{') {
            size_t n = NewNode(JsonSpans::Kind::Object);
            ++pos_;
            SkipSpace();
            if (pos_ < text_.size() && text_[pos_] == '}') {
                ++pos_;
            } else {
                for (;;) {
                    SkipSpace();
                    JsonSpans::Member m;
                    m.keyBegin = pos_;
                    if (!String(&m.key)) return false;
                    SkipSpace();
                    if (pos_ >= text_.size() || text_[pos_] != ':') return false;
                    ++pos_;
                    SkipSpace();
                    // Value makes its own node before those of its children, so the next free
                    // index is this member's value. In {"a": [1], "b": 2} the object is 0, the
                    // array 1, its item 2 and b's value 3.
                    m.value = out_.nodes_.size();
                    if (!Value(depth + 1)) return false;
                    out_.nodes_[n].members.push_back(std::move(m));
                    SkipSpace();
                    if (pos_ < text_.size() && text_[pos_] == ',') {
                        ++pos_;
                        continue;
                    }
                    if (pos_ < text_.size() && text_[pos_] == '}') {
                        ++pos_;
                        break;
                    }
                    return false;
                }
            }
            out_.nodes_[n].end = pos_;
            return true;
        }
        if (c == '[') {
            size_t n = NewNode(JsonSpans::Kind::Array);
            ++pos_;
            SkipSpace();
            if (pos_ < text_.size() && text_[pos_] == ']') {
                ++pos_;
            } else {
                for (;;) {
                    SkipSpace();
                    size_t item = out_.nodes_.size();
                    if (!Value(depth + 1)) return false;
                    out_.nodes_[n].items.push_back(item);
                    SkipSpace();
                    if (pos_ < text_.size() && text_[pos_] == ',') {
                        ++pos_;
                        continue;
                    }
                    if (pos_ < text_.size() && text_[pos_] == ']') {
                        ++pos_;
                        break;
                    }
                    return false;
                }
            }
            out_.nodes_[n].end = pos_;
            return true;
        }
        size_t n = NewNode(JsonSpans::Kind::Scalar);
        if (c == '"') {
            if (!String(nullptr)) return false;
        } else {
            // Numbers, true, false and null run to the next delimiter or the end. Their spelling
            // is not checked here because Scan had the library accept the text first.
            while (pos_ < text_.size() && std::string_view(",]} \n\r\t").find(text_[pos_]) == std::string_view::npos)
                ++pos_;
            if (pos_ == out_.nodes_[n].begin) return false;
        }
        out_.nodes_[n].end = pos_;
        return true;
    }

    std::string_view text_;
    JsonSpans& out_;
    size_t pos_ = 0;
};

std::optional<JsonSpans> JsonSpans::Scan(std::string_view text, std::string& problem) {
    // The library decides what is JSON; the scanner only finds where things are.
    if (!json::accept(text.begin(), text.end())) {
        problem = "not JSON";
        return std::nullopt;
    }
    JsonSpans spans;
    JsonScanner scanner(text, spans);
    if (!scanner.Run(problem)) return std::nullopt;
    return spans;
}

std::optional<size_t> JsonSpans::Find(size_t object, std::string_view key) const {
    if (object >= nodes_.size() || nodes_[object].kind != Kind::Object) return std::nullopt;
    // The library keeps the last of two equal keys; so does a lookup here.
    std::optional<size_t> found;
    for (const Member& m : nodes_[object].members)
        if (m.key == key) found = m.value;
    return found;
}

namespace {

// Integers go through dump, since a double cannot hold every integer above 2^53. JSON has no
// spelling for infinity or NaN, so they become null.
std::string FormatNumber(const json& v) {
    if (v.is_number_integer()) return v.dump();
    const double d = v.get<double>();
    if (!std::isfinite(d)) return "null";
    char buffer[64];
    // A value that came from a float is written as that float's shortest form.
    const float f = static_cast<float>(d);
    // The float 0.3f widens to 0.30000001192092896, survives the round trip and prints as 0.3. The
    // double 0.3 differs from its float, so it takes the double branch, which also gives 0.3.
    std::to_chars_result r = static_cast<double>(f) == d ? std::to_chars(buffer, buffer + sizeof buffer, f)
                                                         : std::to_chars(buffer, buffer + sizeof buffer, d);
    // to_chars writes no terminating zero, so the length comes from r.ptr.
    return std::string(buffer, r.ptr);
}

// The whitespace that starts the line holding offset.
std::string IndentOfLine(std::string_view text, size_t offset) {
    size_t lineStart = text.rfind('\n', offset == 0 ? 0 : offset - 1);
    lineStart = lineStart == std::string_view::npos ? 0 : lineStart + 1;
    size_t end = lineStart;
    while (end < text.size() && (text[end] == ' ' || text[end] == '\t')) ++end;
    return std::string(text.substr(lineStart, end - lineStart));
}

// "\"key\": value" or, for the keys still to make, "\"a\": {\"b\": value}".
std::string MemberText(const std::vector<std::string>& keys, size_t from, const json& value) {
    std::string inner = FormatJsonValue(value);
    // Wraps from the innermost key outwards: keys a, b, c with from 0 and value 5 become {"c": 5},
    // then {"b": {"c": 5}}. keys[from] stays outside the braces because it joins an existing
    // object.
    for (size_t i = keys.size(); i-- > from + 1;) inner = "{" + json(keys[i]).dump() + ": " + inner + "}";
    return json(keys[from]).dump() + ": " + inner;
}

}  // namespace

// Arrays and objects recurse so that nested numbers get FormatNumber's form too; strings, booleans
// and null use the library's dump, which does the escaping.
std::string FormatJsonValue(const json& value) {
    if (value.is_number()) return FormatNumber(value);
    if (value.is_array()) {
        std::string s = "[";
        for (size_t i = 0; i < value.size(); ++i) s += (i ? ", " : "") + FormatJsonValue(value[i]);
        return s + "]";
    }
    if (value.is_object()) {
        std::string s = "{";
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            s += (first ? "" : ", ") + json(it.key()).dump() + ": " + FormatJsonValue(it.value());
            first = false;
        }
        return s + "}";
    }
    return value.dump();
}

// Goes one key deeper per turn while the key exists. At the last key it replaces the value; at the
// first missing key it inserts the rest of the path as one member, so setting y, z to 5 in {"x":
// 1} gives {"x": 1, "y": {"z": 5}}. Problems are returned before the text is touched. object must
// be a valid node index.
std::string SetJsonMemberAt(std::string& text, const JsonSpans& spans, size_t object,
                            const std::vector<std::string>& keys, const json& value) {
    if (keys.empty()) return "no key to set";
    size_t at = object;
    for (size_t i = 0; i < keys.size(); ++i) {
        const JsonSpans::Node& node = spans.node(at);
        if (node.kind != JsonSpans::Kind::Object)
            return i == 0 ? std::string("not an object {...}") : "\"" + keys[i - 1] + "\" is not an object {...}";
        std::optional<size_t> child = spans.Find(at, keys[i]);
        if (child && i + 1 == keys.size()) {
            const JsonSpans::Node& old = spans.node(*child);
            text.replace(old.begin, old.end - old.begin, FormatJsonValue(value));
            return {};
        }
        if (child) {
            at = *child;
            continue;
        }
        // A new member after the last one, laid out like it.
        std::string member = MemberText(keys, i, value);
        if (node.members.empty()) {
            // Goes right after the opening brace, so whitespace inside an empty object ends up
            // behind the member.
            text.insert(node.begin + 1, member);
            return {};
        }
        const JsonSpans::Member& last = node.members.back();
        const size_t lastEnd = spans.node(last.value).end;
        const JsonSpans::Member& first = node.members.front();
        // True when a newline lies between the opening brace and the first key. Without a newline
        // find gives npos, the largest size_t, and the test is false.
        const bool oneALine = text.find('\n', node.begin) < first.keyBegin;
        // The comma goes directly behind the last value, which leaves a newline before the closing
        // brace in place.
        text.insert(lastEnd, oneALine ? ",\n" + IndentOfLine(text, last.keyBegin) + member : ", " + member);
        return {};
    }
    return {};
}

std::string SetJsonMember(std::string& text, const std::vector<std::string>& keys, const json& value) {
    std::string problem;
    std::optional<JsonSpans> spans = JsonSpans::Scan(text, problem);
    if (!spans) return problem;
    return SetJsonMemberAt(text, *spans, 0, keys, value);
}

}  // namespace bz::inspect
