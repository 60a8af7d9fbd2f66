#include "ui/picker/PickerState.h"

#include "app/Preferences.h"
#include "support/ModelHarness.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

using Code = PickerKey::Code;

struct Answer {
    std::optional<Target> target;
    bool remember = false;
    bool operator==(const Answer&) const = default;
};

class PickerStateTest : public ::testing::Test {
protected:
    PickerStateTest()
        : model(h.makeModel())
    {
    }

    // A state of `count` entries for `links`, whose finish records what it
    // was given; the completions are the controller's to call.
    std::unique_ptr<PickerState> make(int count, std::vector<std::string> links = {"https://a.example/x"})
    {
        std::vector<PickerEntry> entries;
        for (int i = 0; i < count; ++i)
            entries.push_back({Target{"com.example.b" + std::to_string(i), std::nullopt}, "B", "App"});
        std::vector<Url> urls;
        std::vector<PickerState::Completion> callbacks;
        for (const auto& link : links) {
            urls.push_back(*Url::parse(link));
            callbacks.push_back([](std::optional<Target>, bool) {});
        }
        auto state = std::make_unique<PickerState>(*model, urls, std::string("com.example.chat"), entries, 1, callbacks,
            [this](const std::string& text) { pasteboard.push_back(text); });
        state->setFinish([this](std::optional<Target> target, bool remember) {
            finished.push_back({target, remember});
        });
        return state;
    }

    static PickerKey key(Code code, bool command = false, std::string characters = {})
    {
        return {code, command, std::move(characters)};
    }
    static PickerKey typed(std::string characters, bool command = false)
    {
        return {Code::other, command, std::move(characters)};
    }
    static Answer chose(int index, bool remember = false)
    {
        return {Target{"com.example.b" + std::to_string(index), std::nullopt}, remember};
    }

    test::ModelHarness h;
    std::unique_ptr<AppModel> model;
    std::vector<Answer> finished;
    std::vector<std::string> pasteboard;
};

TEST_F(PickerStateTest, KeysChooseMoveAndCancel)
{
    struct Case {
        const char* what;
        int entries;
        int selectedBefore;
        PickerKey key;
        bool handled;
        int selectedAfter;
        std::vector<Answer> finished;
    };
    const std::vector<Case> cases{
        {"Return chooses the selection", 3, 1, key(Code::returnKey), true, 1, {chose(1)}},
        {"Enter chooses the selection", 3, 2, key(Code::enter), true, 2, {chose(2)}},
        {"Ctrl+Return chooses too", 3, 0, key(Code::returnKey, true), true, 0, {chose(0)}},
        {"Up", 3, 2, key(Code::upArrow), true, 1, {}},
        {"Up on the first row stays", 3, 0, key(Code::upArrow), true, 0, {}},
        {"Down", 3, 0, key(Code::downArrow), true, 1, {}},
        {"Down on the last row stays", 3, 2, key(Code::downArrow), true, 2, {}},
        {"Down without rows stays on the first place", 0, 0, key(Code::downArrow), true, 0, {}},
        {"Tab goes to the next row", 3, 0, key(Code::tab), true, 1, {}},
        {"Tab on the last row goes round to the first", 3, 2, key(Code::tab), true, 0, {}},
        {"Shift+Tab goes to the row before", 3, 2, key(Code::backtab), true, 1, {}},
        {"Shift+Tab on the first row goes round to the last", 3, 0, key(Code::backtab), true, 2, {}},
        {"Tab without rows: taken, nothing moves", 0, 0, key(Code::tab), true, 0, {}},
        {"Escape cancels", 3, 1, key(Code::escape), true, 1, {{std::nullopt, false}}},
        {"Escape cancels without rows", 0, 0, key(Code::escape), true, 0, {{std::nullopt, false}}},
        {"2 chooses the second", 3, 0, typed("2"), true, 0, {chose(1)}},
        {"Ctrl+2 chooses the second", 3, 0, typed("2", true), true, 0, {chose(1)}},
        {"+3 reads as 3", 3, 0, typed("+3"), true, 0, {chose(2)}},
        {"7 of five: taken, nothing chosen", 5, 0, typed("7"), true, 0, {}},
        {"Return without rows: nothing chosen", 0, 0, key(Code::returnKey), true, 0, {}},
        {"0 is not the picker's", 3, 0, typed("0"), false, 0, {}},
        {"10 is not", 12, 0, typed("10"), false, 0, {}},
        {"-1 is not", 3, 0, typed("-1"), false, 0, {}},
        {"a letter is not", 3, 0, typed("x"), false, 0, {}},
        {"a digit and a letter are not", 3, 0, typed("2a"), false, 0, {}},
        {"no characters", 3, 0, typed(""), false, 0, {}},
        {"c without Ctrl is not", 3, 0, typed("c"), false, 0, {}},
    };
    for (const Case& c : cases) {
        finished.clear();
        const auto state = make(c.entries);
        state->setSelected(c.selectedBefore);
        EXPECT_EQ(state->handleKey(c.key), c.handled) << c.what;
        EXPECT_EQ(state->selected(), c.selectedAfter) << c.what;
        EXPECT_EQ(finished, c.finished) << c.what;
    }
}

TEST_F(PickerStateTest, CtrlCCopiesTheBatchUnlessTheUserSaidNo)
{
    struct Case {
        std::optional<DefaultsValue> stored;
        bool copies;
    };
    const std::vector<Case> cases{
        {std::nullopt, true},
        {DefaultsValue(true), true},
        {DefaultsValue("no"), true}, // not a flag: allowed
        {DefaultsValue(false), false},
    };
    for (const Case& c : cases) {
        finished.clear();
        pasteboard.clear();
        if (c.stored)
            h.defaults.set(std::string(PickerKeys::copies), *c.stored);
        else
            h.defaults.remove(std::string(PickerKeys::copies));
        const auto state = make(3, {"https://a.example/1", "https://b.example/2?q=1", "http://c.example/"});
        const std::string what = c.stored ? c.stored->description() : "missing";
        EXPECT_EQ(state->handleKey(typed("c", true)), c.copies) << what;
        EXPECT_EQ(state->copied(), c.copies) << what;
        if (c.copies) {
            EXPECT_EQ(pasteboard,
                std::vector<std::string>{"https://a.example/1\nhttps://b.example/2?q=1\nhttp://c.example/"});
            EXPECT_EQ(finished, (std::vector<Answer>{{std::nullopt, false}}));
        } else {
            EXPECT_TRUE(pasteboard.empty());
            EXPECT_TRUE(finished.empty());
        }
    }
    // Shift+Ctrl+C types "C": not the copy.
    const auto state = make(3);
    EXPECT_FALSE(state->handleKey(typed("C", true)));
}

TEST_F(PickerStateTest, ChoosingCarriesTheRememberBoxAndNeedsARowAndAnEnding)
{
    const auto state = make(3);
    state->setRemember(true);
    state->choose(2);
    state->choose(3);
    state->choose(-1);
    EXPECT_EQ(finished, std::vector<Answer>{chose(2, true)});

    // Without an ending nothing is chosen; copying still fills the clipboard.
    finished.clear();
    auto loose = std::make_unique<PickerState>(*model, std::vector<Url>{*Url::parse("https://a.example/")},
        std::nullopt, std::vector<PickerEntry>{{Target{"com.example.b0", std::nullopt}, "B", "App"}}, 1,
        std::vector<PickerState::Completion>{}, [this](const std::string& text) { pasteboard.push_back(text); });
    loose->choose(0);
    loose->cancel();
    loose->copyLinks();
    EXPECT_TRUE(finished.empty());
    EXPECT_EQ(pasteboard, std::vector<std::string>{"https://a.example/"});
    EXPECT_TRUE(loose->copied());
}

TEST_F(PickerStateTest, AnnouncesEveryPublishedChange)
{
    const auto state = make(3);
    int changes = 0;
    QObject::connect(state.get(), &PickerState::changed, [&] { ++changes; });
    state->setSelected(2);
    state->setSelected(2);
    state->setRemember(true);
    state->append(*Url::parse("https://b.example/"), [](std::optional<Target>, bool) {});
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(state->links().size(), 2u);
    EXPECT_EQ(state->callbacks().size(), 2u);
}

} // namespace
} // namespace quarn
