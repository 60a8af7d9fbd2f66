#include "ui/menubar/RecentRowContent.h"

#include "support/ModelHarness.h"
#include "ui/theme/AppTile.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

using Reason = Decision::Reason;
using LinkText = RecentRowContent::LinkText;

TEST(MenuRecentRowContentTest, TheLineShowsHostPortAndPathAsBrowsersShowThemAndNothingElse)
{
    const struct {
        const char* link;
        LinkText text;
    } cases[] = {
        {"http://localhost:8080/dashboard/overview?tab=1#top", {"localhost:8080", "/dashboard/overview"}},
        {"https://user:secret@Docs.Example/a%20b%20c/d?q=1", {"Docs.Example", "/a b c/d"}},
        {"https://example.com", {"example.com", ""}},
        {"https://example.com:/path", {"example.com", "/path"}}, // a colon without digits names no port
        {"https://xn--bcher-kva.example/idn", {"bücher.example", "/idn"}},
        {"https://example.org/p%C3%A4th/%E2%82%AC?x=%C3%A4", {"example.org", "/päth/€"}},
        {"https://xn--pypal-4ve.com/", {"xn--pypal-4ve.com", "/"}}, // Latin and Cyrillic in one label
        {"file:///Users/ana/notes.html", {"", "/Users/ana/notes.html"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecentRowContent::linkText(*Url::parse(c.link)), c.text) << c.link;
}

TEST(MenuRecentRowContentTest, TheCaptionSaysWhereTheLinkWentAndWhy)
{
    const struct {
        bool picked;
        Reason reason;
        std::string expected;
    } cases[] = {
        {true, Reason::rule(1, "b"), "Firefox · Work, picked by hand"}, // picking beats the rule
        {true, Reason::paused(), "Firefox · Work, picked by hand"},
        {false, Reason::rule(0, "a"), "Firefox · Work, by rule 1"},
        {false, Reason::rule(11, "l"), "Firefox · Work, by rule 12"},
        {false, Reason::fallback(), "Firefox · Work, because no rule matched"},
        {false, Reason::paused(), "Firefox · Work, while paused"},
        {false, Reason::loopGuard(), "Firefox · Work, sent back by that browser"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecentRowContent::captionText("Firefox · Work", c.picked, c.reason), c.expected);

    // A link that never opened says why after where it was to go.
    using NotOpened = RecentLink::NotOpened;
    const struct {
        std::optional<NotOpened> why;
        std::string expected;
    } notOpened[] = {
        {std::nullopt, "Firefox, by rule 1"},
        {NotOpened::pickerClosed, "Firefox, by rule 1, but not opened: the picker was closed without a choice"},
        {NotOpened::pickerReplaced, "Firefox, by rule 1, but not opened: a later link’s picker took its place"},
        {NotOpened::nothingTookIt, "Firefox, by rule 1, but not opened: no browser took it"},
        {NotOpened::noBrowser, "Firefox, by rule 1, but not opened: no web browser is installed"},
    };
    for (const auto& c : notOpened)
        EXPECT_EQ(RecentRowContent::captionText("Firefox", false, Reason::rule(0, "a"), c.why), c.expected);
}

TEST(MenuRecentRowContentTest, TimesAreHoursAndMinutesInTheLocalesShortForm)
{
    // 2026-01-01 14:05:33 UTC.
    const Date at = dateFromSeconds1970(1767276333.0);
    const QTimeZone utc(QByteArrayLiteral("UTC"));
    EXPECT_EQ(RecentRowContent::timeText(at, QLocale(QLocale::English, QLocale::UnitedStates), utc),
        QLocale(QLocale::English, QLocale::UnitedStates).toString(QTime(14, 5), QLocale::ShortFormat));
    EXPECT_EQ(RecentRowContent::timeText(at, QLocale(QLocale::German, QLocale::Germany), utc), "14:05");
    EXPECT_EQ(RecentRowContent::timeText(at, QLocale::c(), utc), "14:05");
    EXPECT_EQ(RecentRowContent::timeText(at, QLocale::c(), QTimeZone(QByteArrayLiteral("Asia/Tokyo"))), "23:05");
}

TEST(MenuRecentRowContentTest, ReopenItemsNameTheProfileOnlyWhereThereIsOne)
{
    const std::vector<PickerEntry> entries{
        {Target{"com.google.Chrome", "Profile 1"}, "Google Chrome", "Work"},
        {Target{"com.google.Chrome", "Default"}, "Google Chrome", "Personal"},
        {Target{"org.mozilla.firefox", std::nullopt}, "Firefox", "Last used profile"},
    };
    EXPECT_EQ(RecentRowContent::reopenItems(entries),
        (std::vector<RecentRowContent::ReopenItem>{{"Google Chrome · Work", entries[0].target},
            {"Google Chrome · Personal", entries[1].target}, {"Firefox", entries[2].target}}));
    EXPECT_TRUE(RecentRowContent::reopenItems({}).empty());
}

TEST(MenuRecentRowContentTest, AnUnknownSourceShowsTheEverythingElseTile)
{
    test::ModelHarness h;
    h.makeBrowser("Firefox", "org.mozilla.firefox");
    const auto model = h.makeModel();
    model->refreshBrowsers();
    RecentLink link{.id = "1",
        .at = h.clock.now(),
        .source = Source::unknown(),
        .url = *Url::parse("https://news.example/a"),
        .target = Target{"org.mozilla.firefox", std::nullopt},
        .reason = Reason::fallback()};
    RecentRowContent row = RecentRowContent::of(*model, link, QLocale::c(), QTimeZone(QByteArrayLiteral("UTC")));
    EXPECT_EQ(row.sourceTile, AppTile::everythingElse);
    EXPECT_EQ(row.targetTile, "org.mozilla.firefox");
    EXPECT_EQ(row.caption, "Firefox, because no rule matched");
    EXPECT_EQ(row.time, "00:00");

    link.source = Source::app("com.example.chat");
    row = RecentRowContent::of(*model, link, QLocale::c(), QTimeZone(QByteArrayLiteral("UTC")));
    EXPECT_EQ(row.sourceTile, "com.example.chat");
}

TEST(MenuRecentRowContentTest, OneRowIsOpenAtATime)
{
    OpenRow open;
    EXPECT_EQ(open.id(), std::nullopt);
    const struct {
        const char* clicked;
        std::optional<std::string> after;
    } steps[] = {
        {"first", "first"},
        {"second", "second"}, // the first closes
        {"second", std::nullopt},
        {"first", "first"},
        {"first", std::nullopt},
    };
    for (const auto& step : steps) {
        open.toggle(step.clicked);
        EXPECT_EQ(open.id(), step.after) << "after " << step.clicked;
    }
    open.toggle("first");
    EXPECT_TRUE(open.isOpen("first"));
    EXPECT_FALSE(open.isOpen("second"));
}

} // namespace
} // namespace quarn
