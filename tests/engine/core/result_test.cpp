/*
 * Checks how an Error becomes one line of text and how a Result carries either a value or an
 * Error, including Result<void>, which has no value to hold.
 */
#include "engine/core/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace bz {
namespace {

TEST(ResultTest, AnErrorNamesFileObjectAndFieldThatApply) {
    struct Case {
        Error error;
        const char* message;
    };
    // Empty parts are dropped together with their separator, so an Error with just an object and a
    // problem gives "Player: no such object".
    const Case cases[] = {
        {{"scenes/main.json", "Canvas/Play", "fontSize", "-3 is outside 1 to 200"},
         "scenes/main.json: Canvas/Play: fontSize: -3 is outside 1 to 200"},
        {{"fonts/x.ttf", "", "", "not a TrueType font"}, "fonts/x.ttf: not a TrueType font"},
        {{"", "Player", "", "no such object"}, "Player: no such object"},
        {{"levels.json", "", "entries", "expected a list"}, "levels.json: entries: expected a list"},
        {{"", "", "", "out of memory"}, "out of memory"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.error.message(), c.message);
}

TEST(ResultTest, HoldsEitherTheValueOrTheError) {
    Result<std::shared_ptr<int>> good = std::make_shared<int>(7);
    ASSERT_TRUE(good.ok());
    EXPECT_TRUE(static_cast<bool>(good));
    // The first * reaches the shared_ptr held in the Result, the second the int.
    EXPECT_EQ(**good, 7);

    Result<std::shared_ptr<int>> bad = Error{"a.txt", "", "", "broken"};
    EXPECT_FALSE(bad.ok());
    EXPECT_FALSE(static_cast<bool>(bad));
    EXPECT_EQ(bad.error().message(), "a.txt: broken");
    // message() is what a table of cases compares: empty exactly when there is a value.
    EXPECT_EQ(bad.message(), "a.txt: broken");
    EXPECT_EQ(good.message(), "");
    // A failed Result yields the fallback.
    EXPECT_EQ(bad.value_or(nullptr), nullptr);

    Result<std::string> moved = std::string("kept");
    // Calling value() on an rvalue lets the string be moved out.
    std::string taken = std::move(moved).value();
    EXPECT_EQ(taken, "kept");

    // Default construction means success, as there is no value to pass in.
    Result<void> done;
    EXPECT_TRUE(done.ok());
    Result<void> failed = Error{"", "", "", "no"};
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().problem, "no");
    EXPECT_EQ(failed.message(), "no");
    EXPECT_EQ(done.message(), "");
}

}  // namespace
}  // namespace bz
