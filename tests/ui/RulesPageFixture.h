#pragma once

// A machine for the Rules page's tests and screenshots: a few apps (three
// of them browsers, one with an icon), a started model, and rules and link
// counts as the test asks.

#include "core/Calendar.h"
#include "core/LinkCounts.h"
#include "core/RulesFile.h"
#include "platform/Clock.h"
#include "support/ModelHarness.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quarn::test {

inline const Target redBrowser{"com.example.red", std::nullopt};
inline const Target firefox{"org.mozilla.firefox", std::nullopt};
inline const Target notes{"com.example.notes", std::nullopt};

// Where this machine's icon theme lies, taken before a throwaway machine
// points the data folders elsewhere.
inline const std::string systemDataDirs = [] {
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    return dirs && *dirs ? std::string(dirs) : std::string("/usr/local/share:/usr/share");
}();

inline Rule makeRule(std::string id, std::string from, Target open, Match match = Match::any(), bool enabled = true)
{
    return {std::move(id), std::move(from), std::move(match), std::move(open), enabled, true, false};
}

class RulesMachine {
public:
    RulesMachine()
    {
        // Symbols come from this machine's icon theme.
        harness.machine.setEnv("XDG_DATA_DIRS", harness.machine.dataDir().string() + ":" + systemDataDirs);
        const auto red = harness.machine.makeApp({.name = "Red",
            .identifier = redBrowser.app,
            .displayName = "Red Browser",
            .schemes = {"http", "https"},
            .iconFile = "Red"});
        writeIcon(red / "Contents/Resources/Red.png");
        harness.makeBrowser("Safari", Target::safari().app);
        harness.makeBrowser("Firefox", firefox.app);
        harness.machine.makeApp({.name = "Mail", .identifier = "com.example.mail"});
        harness.machine.makeApp({.name = "Chat", .identifier = "com.example.chat"});
        harness.machine.makeApp({.name = "Calendar", .identifier = "com.example.calendar"});
        harness.machine.makeApp({.name = "Notes", .identifier = notes.app});
    }

    // Starts the model with these counts for today, then puts in the rules.
    AppModel& start(std::vector<Rule> rules, Target fallback = Target::safari(),
        const std::map<std::string, std::int64_t>& today = {})
    {
        if (!today.empty()) {
            LinkCounts counts;
            counts.days[LinkCounts::day(harness.clock.now(), Calendar::current())] = {today.begin(), today.end()};
            harness.writeInState("counts.json", counts.encode());
        }
        model = harness.makeModel();
        model->start();
        RulesFile file;
        file.fallback = std::move(fallback);
        file.rules = std::move(rules);
        model->replaceRules(std::move(file));
        return *model;
    }

    // Leaves rules.json cut short, as a hand edit might, and reloads it.
    void breakRulesFile()
    {
        harness.writeRules("{\"version\": 1, \"rules\": [");
        model->reloadRules();
        ASSERT_TRUE(model->rulesError());
    }

    // Twelve rules over five sources and four destinations, one off and
    // one that never runs.
    static std::vector<Rule> twelveRules()
    {
        return {
            makeRule("r1", "com.example.mail", redBrowser, Match::domains({"docs.example.com", "wiki.example.com"})),
            makeRule("r2", "com.example.chat", firefox, Match::domains({"github.com"})),
            makeRule("r3", "*", redBrowser, Match::domains({"example.org"})),
            makeRule("r4", "com.example.calendar", notes, Match::patterns({"*/meet/*"})),
            makeRule("r5", "com.example.mail", firefox, Match::domains({"news.example.org"})),
            makeRule("r6", "com.example.chat", Target::safari(), Match::patterns({"localhost:*", "127.0.0.1:8080/*"})),
            makeRule("r7", "com.example.gone", redBrowser, Match::domains({"old.example.net"})),
            makeRule("r8", "*", firefox, Match::domains({"mozilla.org"}), false),
            makeRule("r9", "com.example.mail", Target::safari(), Match::domains({"shop.example.com"})),
            makeRule("r10", "com.example.calendar", redBrowser, Match::any()),
            makeRule("r11", "com.example.calendar", firefox, Match::domains({"zoom.example.com"})),
            makeRule("r12", "com.example.notes", Target::safari(), Match::domains({"blog.example.com"})),
        };
    }

    static std::map<std::string, std::int64_t> twelveCounts()
    {
        return {{"r1", 42}, {"r2", 18}, {"r3", 7}, {"r4", 3}, {"r5", 11}, {"r6", 25}, {"r9", 2}, {"r10", 9},
            {"fallback", 30}};
    }

    ModelHarness harness;
    std::unique_ptr<AppModel> model;

private:
    static void writeIcon(const std::filesystem::path& path)
    {
        std::filesystem::create_directories(path.parent_path());
        QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(0, 24, 0, 232);
        gradient.setColorAt(0, QColor(0xF2, 0x6B, 0x5B));
        gradient.setColorAt(1, QColor(0xC2, 0x2F, 0x2F));
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawRoundedRect(QRectF(24, 24, 208, 208), 48, 48);
        painter.end();
        image.save(QString::fromStdString(path.string()), "PNG");
    }
};

} // namespace quarn::test
