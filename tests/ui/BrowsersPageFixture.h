#pragma once

// A machine for the Browsers and Picker pages' tests and screenshots: three
// browsers, Chromium with three profiles, Firefox with two and the
// system's browser, and a chat app that takes web links, each with a
// version and an icon of its own. Only the icon theme of the machine the
// tests run on is seen, never its installed applications.

#include "app/AppModel.h"
#include "core/RulesFile.h"
#include "support/ModelHarness.h"
#include "ui/RulesPageFixture.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace quarn::test {

inline const std::string chromiumID = "org.chromium.Chromium";
inline const std::string firefoxID = "org.mozilla.firefox";
inline const std::string chatID = "com.example.chat";

class BrowsersMachine {
public:
    BrowsersMachine()
    {
        showHostIcons();
        makeApp("Chromium", chromiumID, "128.0.6613.119", QColor(0x4A, 0x8B, 0xF0));
        makeApp("Firefox", firefoxID, "128.3.1", QColor(0xF0, 0x7A, 0x2A));
        makeApp("Safari", Target::safari().app, "17.4.1", QColor(0x2C, 0xA7, 0xD8));
        makeApp("Chat", chatID, "3.1", QColor(0x8E, 0x5B, 0xD6));
        harness.writeInAppSupport("Chromium/Local State",
            R"({"profile": {"info_cache": {"Default": {"name": "Work"}, "Profile 1": {"name": "Personal"},)"
            R"( "Profile 2": {"name": "Side project"}}}})");
        harness.writeInAppSupport("Firefox/profiles.ini",
            "[Profile0]\nName=Personal\nPath=personal\nDefault=1\n[Profile1]\nName=Testing\nPath=testing\n");
    }

    // Starts the model with these rules.
    AppModel& start(std::vector<Rule> rules = {}, Target fallback = Target::safari())
    {
        model = harness.makeModel();
        model->start();
        RulesFile file;
        file.fallback = std::move(fallback);
        file.rules = std::move(rules);
        model->replaceRules(std::move(file));
        return *model;
    }

    // A rule from any app for any link to `target`.
    static Rule rule(std::string id, Target target, bool enabled = true)
    {
        return {std::move(id), "*", Match::any(), std::move(target), enabled, true, false};
    }

    // An app that opens web links, with a square icon of `color`.
    std::filesystem::path makeApp(
        const std::string& name, const std::string& id, const std::string& version, const QColor& color) const
    {
        const auto bundle = harness.machine.makeApp(
            {.name = name, .identifier = id, .shortVersion = version, .schemes = {"http", "https"}, .iconFile = name});
        const auto icon = bundle / "Contents/Resources" / (name + ".png");
        std::filesystem::create_directories(icon.parent_path());
        QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(12, 12, 104, 104), 24, 24);
        painter.setBrush(QColor(255, 255, 255, 210));
        painter.drawEllipse(QRectF(40, 40, 48, 48));
        painter.end();
        image.save(QString::fromStdString(icon.string()), "PNG");
        return bundle;
    }

    ModelHarness harness;
    std::unique_ptr<AppModel> model;

private:
    // The symbols come from this machine's icon theme: its folder, alone,
    // joins the data folders, so the machine's applications stay unseen.
    void showHostIcons()
    {
        std::stringstream list(systemDataDirs);
        const auto icons = harness.machine.scratch() / "host-icons";
        std::string dir;
        while (std::getline(list, dir, ':')) {
            if (!std::filesystem::exists(std::filesystem::path(dir) / "icons/Adwaita"))
                continue;
            std::filesystem::create_directories(icons);
            std::filesystem::create_directory_symlink(std::filesystem::path(dir) / "icons", icons / "icons");
            break;
        }
        harness.machine.setEnv("XDG_DATA_DIRS", harness.machine.dataDir().string() + ":" + icons.string());
    }
};

} // namespace quarn::test
