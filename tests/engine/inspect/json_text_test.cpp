/*
 * Checks editing JSON as text: SetJsonMember replaces or adds one value along a path of keys and
 * leaves the other characters alone, and JsonSpans finds where each value begins and ends. The
 * edit is made in the string passed in, and an empty result means success.
 */
#include "engine/inspect/json_text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace bz::inspect {
namespace {

using nlohmann::json;

struct SetCase {
    const char* what;
    const char* before;
    std::vector<std::string> keys;
    json value;
    const char* after;
};

TEST(JsonTextTest, SetsAValueAndKeepsTheRestOfTheTextAsItWas) {
    // Compared as exact text, so spacing counts. 0.3f is about 0.300000012 as a double, yet has to
    // be written as 0.3. In the indented case the first key has two spaces and the last has four,
    // so the new key gets four.
    const SetCase cases[] = {
        {"a value in place", R"({"b": 1, "a": 2, "c": [1, 2]})", {"a"}, 5, R"({"b": 1, "a": 5, "c": [1, 2]})"},
        {"a float in its short form", R"({"speed": 1})", {"speed"}, 0.3f, R"({"speed": 0.3})"},
        {"a list, spaced", R"({"v": 0})", {"v"}, json::array({1.5f, 2, 3}), R"({"v": [1.5, 2, 3]})"},
        {"a new key after the last, one line", R"({"type": "G", "count": 1})", {"speed"}, 2,
         R"({"type": "G", "count": 1, "speed": 2})"},
        {"a new key in an empty object", R"({})", {"x"}, true, R"({"x": true})"},
        {"a new key on its own line, indented like the last",
         "{\n  \"type\": \"G\",\n    \"count\": 1\n}", {"speed"}, 2,
         "{\n  \"type\": \"G\",\n    \"count\": 1,\n    \"speed\": 2\n}"},
        {"missing objects on the way are made", R"({"template": "t"})", {"overrides", "Frame:Label", "text"}, "hi",
         R"({"template": "t", "overrides": {"Frame:Label": {"text": "hi"}}})"},
        {"an object on the way is entered", R"({"overrides": {":G": {"count": 1}}})", {"overrides", ":G", "speed"}, 1,
         R"({"overrides": {":G": {"count": 1, "speed": 1}}})"},
        {"odd spacing and escapes stay", "{ \"n\\\"a\" :\t\"x\" ,\"k\":[ 1 ,2 ] }", {"k"}, json::array({3}),
         "{ \"n\\\"a\" :\t\"x\" ,\"k\":[3] }"},
    };
    for (const SetCase& c : cases) {
        std::string text = c.before;
        EXPECT_EQ(SetJsonMember(text, c.keys, c.value), "") << c.what;
        EXPECT_EQ(text, c.after) << c.what;
        // Parsed again, which would catch an expected text that is itself not valid JSON.
        EXPECT_TRUE(json::accept(text)) << c.what;
    }
}

TEST(JsonTextTest, RefusesWhatItCannotSet) {
    struct Case {
        const char* text;
        std::vector<std::string> keys;
    } cases[] = {
        {R"({"a": 1)", {"a"}},             // not JSON
        {R"({"a": 1})", {"a", "b"}},       // a number is not an object
        {R"([1, 2])", {"a"}},              // the document is not an object
        {R"({"a": 1})", {}},               // nothing to set
    };
    for (const Case& c : cases) {
        // A copy, because the call edits its argument; the literal stays as the text to compare
        // with.
        std::string text = c.text;
        EXPECT_NE(SetJsonMember(text, c.keys, 1), "") << c.text;
        EXPECT_EQ(text, c.text) << "a refused edit leaves the text";
    }
}

TEST(JsonTextTest, ScanFindsEveryValueWhereItStands) {
    const std::string text = R"({"objects": [{"name": "A"}, {"name": "B", "children": []}]})";
    std::string problem;
    auto spans = JsonSpans::Scan(text, problem);
    ASSERT_TRUE(spans) << problem;
    // Node 0 is the whole document. Find gives the index of a member's value, or nothing when the
    // key is missing, and items holds indices of further nodes.
    auto objects = spans->Find(0, "objects");
    ASSERT_TRUE(objects);
    ASSERT_EQ(spans->node(*objects).items.size(), 2u);
    const auto& b = spans->node(spans->node(*objects).items[1]);
    // The end is one past the last character, so end minus begin is the length, with both braces
    // included.
    EXPECT_EQ(text.substr(b.begin, b.end - b.begin), R"({"name": "B", "children": []})");
    EXPECT_FALSE(spans->Find(0, "missing"));
}

}  // namespace
}  // namespace bz::inspect
