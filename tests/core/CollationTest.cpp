/*
 * Checks Collation::LocalizedStandard, used both as a std::sort comparator and through compare(),
 * which returns a signed result. Digit runs compare by value, and letter case decides only between
 * names that otherwise tie.
 */
#include "core/Collation.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quarn {
namespace {

TEST(CollationTest, OrdersNamesForPeople)
{
    std::vector<std::string> names = {"Profile 10", "work", "Profile 9", "Banana", "apple", "Profile 1"};
    std::sort(names.begin(), names.end(), Collation::LocalizedStandard());
    EXPECT_EQ(names, (std::vector<std::string>{"apple", "Banana", "Profile 1", "Profile 9", "Profile 10", "work"}));
}

TEST(CollationTest, TellsApartOnlyWhatDiffers)
{
    const Collation::LocalizedStandard order;
    EXPECT_EQ(order.compare("Work", "Work"), 0);
    EXPECT_EQ(order.compare("", ""), 0);
    // Letter case decides only between otherwise equal names, in both directions alike.
    EXPECT_NE(order.compare("work", "Work"), 0);
    EXPECT_EQ(order.compare("work", "Work"), -order.compare("Work", "work"));
    EXPECT_TRUE(order("Work", "workshop"));
    EXPECT_TRUE(order("work", "Workshop"));
    // 2 and 02 are equal by value, so the extra "a" decides.
    EXPECT_TRUE(order("Profile 2", "Profile 02a"));
}

} // namespace
} // namespace quarn
