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
    EXPECT_EQ(Collation::localizedStandardCompare("Work", "Work"), 0);
    EXPECT_EQ(Collation::localizedStandardCompare("", ""), 0);
    // Letter case decides only between otherwise equal names, in both directions alike.
    EXPECT_NE(Collation::localizedStandardCompare("work", "Work"), 0);
    EXPECT_EQ(
        Collation::localizedStandardCompare("work", "Work"), -Collation::localizedStandardCompare("Work", "work"));
    EXPECT_TRUE(Collation::localizedStandardLess("Work", "workshop"));
    EXPECT_TRUE(Collation::localizedStandardLess("work", "Workshop"));
    EXPECT_TRUE(Collation::localizedStandardLess("Profile 2", "Profile 02a"));
}

} // namespace
} // namespace quarn
