#include "logic/command/ACKBase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// Keys only: the table never touches what they point at.
const ICommand* commandAt(int slot)
{
    static char slots[8];
    return reinterpret_cast<const ICommand*>(&slots[slot]);
}

struct Record {
    char user[32] {};
    char password[32] {};
};

Record recordOf(const char* user)
{
    Record record;
    std::strncpy(record.user, user, sizeof record.user - 1);
    return record;
}

// One failed attempt after another: what ValidCommandContinue answers each
// time, with a FixedCommand to a new command after every allowed repeat
// when `moveOnRepeat` is set.
struct Case {
    const char* name;
    int maxTries;
    bool moveOnRepeat;
    std::vector<bool> continues;
};

TEST(ACKBaseTest, AttemptsAllowedByMaxTries)
{
    const Case cases[] = {
        { "a single attempt records nothing", 1, false, { false } },
        { "zero attempts record nothing", 0, false, { false } },
        { "two attempts repeat once", 2, false, { true, false } },
        { "three attempts repeat twice", 3, false, { true, true, false } },
        { "the count follows the entry to each new command", 3, true, { true, true, false } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ACKBase table;
        const Record request = recordOf("alice");
        int current = 0;
        table.addCommand(commandAt(current), &request, sizeof request, c.maxTries);
        EXPECT_EQ(table.containsCommand(commandAt(current)), c.maxTries > 1);
        for (bool expected : c.continues) {
            const bool allowed = table.ValidCommandContinue(commandAt(current));
            EXPECT_EQ(allowed, expected);
            if (allowed && c.moveOnRepeat) {
                table.FixedCommand(commandAt(current), commandAt(current + 1));
                EXPECT_FALSE(table.containsCommand(commandAt(current)));
                ++current;
            }
        }
        // Refused: the entry and its copy are gone.
        EXPECT_FALSE(table.containsCommand(commandAt(current)));
        EXPECT_EQ(table.getCommandParam(commandAt(current)), nullptr);
    }
}

TEST(ACKBaseTest, CopyIsIndependentAndSurvivesTheMove)
{
    ACKBase table;
    auto request = std::make_optional(recordOf("alice"));
    table.addCommand(commandAt(0), &*request, sizeof *request, 2);
    request->user[0] = 'X';
    request.reset();

    const void* copy = table.getCommandParam(commandAt(0));
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(static_cast<const Record*>(copy)->user, "alice");

    // A second add keeps the first copy and count.
    const Record other = recordOf("bob");
    table.addCommand(commandAt(0), &other, sizeof other, 5);
    EXPECT_STREQ(static_cast<const Record*>(table.getCommandParam(commandAt(0)))->user, "alice");

    // The adapter resends with the copy, then moves the entry: the copy it
    // holds stays valid and becomes the new command's.
    table.FixedCommand(commandAt(0), commandAt(1));
    EXPECT_EQ(table.getCommandParam(commandAt(1)), copy);
    EXPECT_TRUE(table.ValidCommandContinue(commandAt(1)));
    EXPECT_FALSE(table.ValidCommandContinue(commandAt(1))); // maxTries 2, not 5
}

TEST(ACKBaseTest, EntriesWithoutACopyAndUnknownCommands)
{
    ACKBase table;
    table.addCommand(commandAt(0), nullptr, 0, 3);
    EXPECT_TRUE(table.containsCommand(commandAt(0)));
    EXPECT_EQ(table.getCommandParam(commandAt(0)), nullptr);

    // A failed command without an entry moves nothing, the new one included.
    table.addCommand(commandAt(2), nullptr, 0, 3);
    table.FixedCommand(commandAt(1), commandAt(2));
    EXPECT_TRUE(table.containsCommand(commandAt(2)));
    EXPECT_FALSE(table.containsCommand(commandAt(1)));

    EXPECT_FALSE(table.containsCommand(nullptr));
    EXPECT_FALSE(table.ValidCommandContinue(commandAt(5)));
    table.deleteCommand(commandAt(5));
    table.deleteCommand(commandAt(0));
    EXPECT_FALSE(table.containsCommand(commandAt(0)));
    EXPECT_TRUE(table.containsCommand(commandAt(2)));
}

TEST(ACKBaseTest, NetworkErrorsAreDisconnectionTimeoutAndHttpStatus)
{
    const std::pair<int, bool> cases[] = { { -1, false }, { -2, true }, { -3, true }, { -4, true },
                                           { -5, false }, { -6, false }, { 0, false }, { 2, false } };
    for (auto [code, expected] : cases)
        EXPECT_EQ(ACKBase::IsNetworkError(code), expected) << code;
}

} // namespace
