/*
 * Checks how money amounts become short texts and that one MoneyManager stays in charge. The
 * fixture creates the first manager before each test, so it is the one that formats and the one
 * that must survive a second.
 */
#include "tests/game/game_fixture.h"

#include <limits>

namespace game::test {
namespace {

class MoneyFormatTest : public GameTest {
protected:
    void SetUp() override { money = Obj("Money")->AddComponent<MoneyManager>(); }
    MoneyManager* money = nullptr;
};

TEST_F(MoneyFormatTest, ShortFormatOfTheWorkedExamples) {
    struct Case {
        float amount;
        const char* format;
        const char* text;
    };
    // The rows sit where the unit or rounding changes: 999499 still shows thousands, while 999500
    // is 0.9995 million and rounds to $1.00M. The format argument counts for 5 (N2 gives $5.00)
    // but not for 250. Amounts beyond the units give an empty text.
    const Case cases[] = {
        {0.0f, "N0", "$0"},
        {7.0f, "N0", "$7"},
        {99.0f, "N0", "$99"},
        {100.0f, "N0", "$100"},
        {999.0f, "N0", "$999"},
        {1000.0f, "N0", "$1.0k"},
        {1049.0f, "N0", "$1.0k"},
        {1050.0f, "N0", "$1.1k"},
        {1500.0f, "N0", "$1.5k"},
        {12345.0f, "N0", "$12.3k"},
        {99999.0f, "N0", "$100.0k"},
        {999499.0f, "N0", "$999.5k"},
        {999500.0f, "N0", "$1.00M"},
        {1000000.0f, "N0", "$1.00M"},
        {1005000.0f, "N0", "$1.01M"},
        {1234567.0f, "N0", "$1.23M"},
        {999500000.0f, "N0", "$1.00B"},
        {2147483647.0f, "N0", "$2.15B"},
        {-5.0f, "N0", "$-5"},
        {5.0f, "N2", "$5.00"},
        {0.25f, "N1", "$0.3"},
        {250.0f, "N2", "$250"},
        {1e36f, "N0", ""},
        {std::numeric_limits<float>::infinity(), "N0", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(money->FormatEveryThirdPower(c.amount, c.format), c.text) << c.amount << " " << c.format;
}

TEST_F(MoneyFormatTest, ASecondManagerRemovesItsOwnObject) {
    bz::GameObject* second = Obj("Money2");
    // No frame is stepped, so the removal must show as soon as AddComponent returns.
    second->AddComponent<MoneyManager>();
    EXPECT_TRUE(second->destroyed());
    EXPECT_EQ(MoneyManager::Instance(), money);
}

}  // namespace
}  // namespace game::test
