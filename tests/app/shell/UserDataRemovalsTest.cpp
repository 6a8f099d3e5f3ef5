/*
 * Checks the process-wide list of named removals: the order in which they run, how a name is
 * replaced, and what happens when the list grows during a run. The removals made here only write
 * their label into the fixture's record, which the tests compare after runAll().
 */
#include "app/shell/UserDataRemovals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class UserDataRemovalsTest : public ::testing::Test {
protected:
    void SetUp() override { UserDataRemovals::removeAll(); }
    // The recorded removals point back at this fixture, so none may stay registered once it is
    // destroyed.
    void TearDown() override { UserDataRemovals::removeAll(); }

    std::vector<std::string> ran;

    UserDataRemovals::Removal recording(const std::string& what)
    {
        return [this, what] { ran.push_back(what); };
    }
};

TEST_F(UserDataRemovalsTest, RemovalsRunOnceEachInTheOrderRegistered)
{
    UserDataRemovals::add("b", recording("b"));
    UserDataRemovals::add("a", recording("a"));
    UserDataRemovals::add("c", recording("c"));
    UserDataRemovals::runAll();
    EXPECT_EQ(ran, (std::vector<std::string> { "b", "a", "c" }));
    // Running does not use up the list; the names are still there for another run.
    EXPECT_EQ(UserDataRemovals::names(), (std::vector<std::string> { "b", "a", "c" }));
}

TEST_F(UserDataRemovalsTest, ASecondRegistrationReplacesTheFirstInItsPlace)
{
    UserDataRemovals::add("a", recording("a1"));
    UserDataRemovals::add("b", recording("b"));
    // The name keeps its first place and only its function changes, so "a2" runs before "b".
    UserDataRemovals::add("a", recording("a2"));
    // An empty removal registers nothing and replaces nothing.
    UserDataRemovals::add("b", {});
    UserDataRemovals::add("c", {});
    UserDataRemovals::runAll();
    EXPECT_EQ(ran, (std::vector<std::string> { "a2", "b" }));
    EXPECT_EQ(UserDataRemovals::names(), (std::vector<std::string> { "a", "b" }));
}

TEST_F(UserDataRemovalsTest, ARemovalThatRegistersAnotherDoesNotRunItThisTime)
{
    UserDataRemovals::add("a", [this] {
        ran.push_back("a");
        UserDataRemovals::add("late", recording("late"));
    });
    UserDataRemovals::runAll();
    EXPECT_EQ(ran, (std::vector<std::string> { "a" }));
    // The second run finds "late" in the list and adds "a" and "late" to the record. Registering
    // "late" again during that run only replaces the entry.
    UserDataRemovals::runAll();
    EXPECT_EQ(ran, (std::vector<std::string> { "a", "a", "late" }));
}

TEST_F(UserDataRemovalsTest, NothingRegisteredRunsNothing)
{
    UserDataRemovals::runAll();
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(UserDataRemovals::names().empty());
}

} // namespace
