// What the Picker page's order list decides without its widgets: the
// number badges, the drag (its limits, the landing index rounded halves
// away from zero, the rows stepping aside) and the move that writes the
// whole order, or nothing.

#include "ui/pages/PickerOrderState.h"

#include "support/FakeDefaults.h"
#include "ui/pages/PickerLists.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

std::vector<PickerEntryItem> entries(const std::vector<std::pair<std::string, bool>>& keys)
{
    std::vector<PickerEntryItem> all;
    for (const auto& [key, shown] : keys)
        all.push_back({PickerEntry{Target{key, std::nullopt}, key, "App"}, key, shown});
    return all;
}

std::vector<PickerEntryItem> five()
{
    return entries({{"a", true}, {"b", true}, {"c", true}, {"d", true}, {"e", true}});
}

TEST(PickerOrderStateTest, BadgesNumberTheFirstNineShownEntries)
{
    const PickerOrderState three(entries({{"A", true}, {"B", false}, {"C", true}}), 40);
    EXPECT_EQ(three.badge("A"), "1");
    EXPECT_EQ(three.badge("B"), "") << "hidden";
    EXPECT_EQ(three.badge("C"), "2");
    EXPECT_EQ(three.badge("Z"), "") << "no such entry";

    std::vector<std::pair<std::string, bool>> keys;
    for (int i = 0; i < 11; ++i)
        keys.push_back({"k" + std::to_string(i), i != 0});
    const PickerOrderState eleven(entries(keys), 40);
    EXPECT_EQ(eleven.badge("k1"), "1");
    EXPECT_EQ(eleven.badge("k9"), "9");
    EXPECT_EQ(eleven.badge("k10"), "") << "the tenth shown entry";
}

TEST(PickerOrderStateTest, ADragStaysInTheListAndLandsByWholeRowsHalvesAwayFromZero)
{
    const struct {
        const char* what;
        int index;
        double translation;
        double dy;
        int target;
        std::vector<double> offsets;
    } cases[] = {
        {"the first row upwards", 0, -30, 0, 0, {0, 0, 0, 0, 0}},
        {"the last row below the list", 4, 55, 0, 4, {0, 0, 0, 0, 0}},
        {"down two and a half rows", 1, 100, 100, 4, {0, 100, -40, -40, -40}},
        {"down past the end", 1, 500, 120, 4, {0, 120, -40, -40, -40}},
        {"up one and a half rows", 3, -60, -60, 1, {0, 40, 40, -60, 0}},
        {"half a row down moves", 2, 20, 20, 3, {0, 0, 20, -40, 0}},
        {"just under half a row stays", 2, 19.9, 19.9, 2, {0, 0, 19.9, 0, 0}},
        {"half a row up moves", 2, -20, -20, 1, {0, 40, -20, 0, 0}},
    };
    for (const auto& c : cases) {
        PickerOrderState state(five(), 40);
        EXPECT_FALSE(state.targetIndex());
        state.dragChanged(c.translation, state.all()[static_cast<std::size_t>(c.index)].key, c.index);
        ASSERT_TRUE(state.drag()) << c.what;
        EXPECT_DOUBLE_EQ(state.drag()->dy, c.dy) << c.what;
        EXPECT_EQ(state.targetIndex(), c.target) << c.what;
        for (int row = 0; row < 5; ++row)
            EXPECT_DOUBLE_EQ(state.offset(row), c.offsets[static_cast<std::size_t>(row)]) << c.what << " row " << row;
    }
}

TEST(PickerOrderStateTest, EndingADragWritesTheWholeOrderOrNothing)
{
    PickerOrderState state(five(), 40);
    state.dragChanged(100, "b", 1);
    EXPECT_EQ(state.dragEnded(1), "a\nc\nd\ne\nb") << "the dragged key last";
    EXPECT_FALSE(state.drag());
    EXPECT_EQ(state.offset(2), 0);

    state.dragChanged(-30, "a", 0);
    EXPECT_EQ(state.dragEnded(0), std::nullopt) << "the first row dragged up lands where it was";
    EXPECT_EQ(state.dragEnded(3), std::nullopt) << "no drag: the row stays";
}

TEST(PickerOrderStateTest, AMoveListsEveryEntryHiddenOnesIncluded)
{
    const PickerOrderState state(entries({{"a", true}, {"b", false}, {"c", true}}), 40);
    EXPECT_EQ(state.move(2, 0), "c\na\nb");
    EXPECT_EQ(state.move(0, 1), "b\na\nc");
    for (const auto& [from, to] : {std::pair{0, -1}, {2, 3}, {-1, 0}, {3, 2}, {1, 1}})
        EXPECT_EQ(state.move(from, to), std::nullopt) << from << " to " << to;

    test::FakeDefaults defaults;
    EXPECT_FALSE(PickerLists::move(defaults, state.keys(), 0, -1)) << "Move up on the first row";
    EXPECT_FALSE(PickerLists::move(defaults, state.keys(), 2, 3)) << "Move down on the last row";
    EXPECT_FALSE(defaults.object("pickerOrder")) << "nothing written";
    EXPECT_TRUE(PickerLists::move(defaults, state.keys(), 1, 2));
    EXPECT_EQ(defaults.text("pickerOrder"), "a\nc\nb");
}

} // namespace
} // namespace quarn
