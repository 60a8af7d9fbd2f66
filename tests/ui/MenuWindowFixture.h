#pragma once

// A machine for the tray window's tests and screenshots: browsers with
// icons (one with two profiles), two apps that send links, two rules and
// Safari as the fallback, a started model that is the default browser, and
// links sent through it as the test asks.

#include "core/RulesFile.h"
#include "support/ModelHarness.h"
#include "support/UiTheme.h"
#include "ui/menubar/MenuWindow.h"
#include "ui/settings/PointerScreen.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

namespace quarn::test {

inline const Target chromeWork{"com.google.Chrome", "Profile 1"};
inline const Target chromePersonal{"com.google.Chrome", "Default"};
inline const Target firefoxBrowser{"org.mozilla.firefox", std::nullopt};
inline const std::string chatApp = "com.example.chat";
inline const std::string mailApp = "com.example.mail";

class MenuMachine {
public:
    // `session`: the desktop session, an X11 one without it.
    explicit MenuMachine(Appearance appearance = Appearance::light, const DesktopSession* session = nullptr)
        : ui(appearance)
    {
        harness.platform.session = session;
        // Symbols come from this machine's icon theme.
        const char* dirs = std::getenv("XDG_DATA_DIRS");
        harness.machine.setEnv("XDG_DATA_DIRS",
            harness.machine.dataDir().string() + ":" + (dirs && *dirs ? dirs : "/usr/local/share:/usr/share"));
        makeApps(harness,
            {
                {"Google Chrome", chromeWork.app, true, QColor(0x4C, 0x8B, 0xF5), QColor(0x1A, 0x5F, 0xD0)},
                {"Firefox", firefoxBrowser.app, true, QColor(0xFF, 0x98, 0x3A), QColor(0xD3, 0x54, 0x00)},
                {"Safari", Target::safari().app, true, QColor(0x5A, 0xC8, 0xFA), QColor(0x1F, 0x9B, 0xB5)},
                {"Chat", chatApp, false, QColor(0x6C, 0xD0, 0x8C), QColor(0x2F, 0x8A, 0x5F)},
                {"Mail", mailApp, false, QColor(0x8E, 0x8D, 0x88), QColor(0x5F, 0x5E, 0x5A)},
            });
        harness.writeInAppSupport("Google/Chrome/Local State",
            R"({"profile": {"info_cache": {"Default": {"name": "Personal"}, "Profile 1": {"name": "Work"}}}})");
        harness.writeRules(R"({"version": 1, "fallback": {"app": "com.apple.Safari"}, "rules": [
            {"id": "work", "from": "com.example.chat", "match": {"kind": "domains", "values": ["docs.example"]},
             "open": {"app": "com.google.Chrome", "profile": "Profile 1"}},
            {"id": "news", "from": "*", "match": {"kind": "domains", "values": ["news.example"]},
             "open": {"app": "org.mozilla.firefox"}}]})");
        harness.setDefaultBrowser(true);
        // 9:41 in the morning, in the machine's time zone or not.
        harness.clock.setNow(harness.clock.now() + std::chrono::hours(9) + std::chrono::minutes(41));
        model = harness.makeModel();
        model->start();
    }

    // A link from `source` (none: an unknown app), `minutes` after the last.
    void send(const std::string& link, const std::optional<std::string>& source, int minutes = 1)
    {
        harness.clock.advance(std::chrono::minutes(minutes));
        model->handle(*Url::parse(link), source ? Source::app(*source) : Source::unknown());
    }

    // The same with Shift held, answered in the picker with `target`.
    void pick(const std::string& link, const std::optional<std::string>& source, const Target& target)
    {
        harness.keyboard.hold(Modifier::shift);
        send(link, source);
        harness.keyboard.releaseAll();
        harness.windows.picker.answer(target);
    }

    // Five links: by rule 1, picked by hand, by rule 2 from an unknown app,
    // with no rule matching (a local server with a port), and while paused.
    void sendFive()
    {
        // This machine has no program that starts a browser with a profile:
        // the browser opens without it.
        harness.defaults.set("profileFailure", "anyway");
        send("https://docs.example/design/review?id=42", chatApp);
        pick("https://shop.example/cart", mailApp, chromePersonal);
        send("https://news.example/2026/01/story-of-the-day-that-goes-on", std::nullopt, 12);
        send("http://localhost:8080/dashboard/overview?tab=1", mailApp, 5);
        model->pause(std::nullopt);
        send("https://video.example/watch", chatApp, 3);
        model->resume();
        model->clearProblems(ProblemSelector::profileFailures());
    }

    // The tray window on a 1440 by 900 screen with a panel along its top,
    // the pointer at `pointer` where `pointerKnown`; quitting counts in `quits`.
    std::unique_ptr<MenuWindow> makeWindow(bool translucent = false)
    {
        return std::make_unique<MenuWindow>(
            ui.theme, *model, translucent,
            [this] {
                return ScreenLayout{.screens = {{QRect(0, 0, 1440, 900), QRect(0, 28, 1440, 872)}},
                    .main = 0,
                    .pointer = pointer,
                    .pointerKnown = pointerKnown};
            },
            [this] { ++quits; });
    }

    // An app whose icon is a rounded square shading from `top` to `bottom`
    // with the first letter of its name; a browser takes web links.
    struct IconApp {
        const char* name;
        std::string id;
        bool browser;
        QColor top;
        QColor bottom;
    };

    static void makeApps(const ModelHarness& harness, const std::vector<IconApp>& apps)
    {
        for (const auto& app : apps) {
            const auto bundle = harness.machine.makeApp({.name = app.name,
                .identifier = app.id,
                .schemes = app.browser ? std::vector<std::string>{"http", "https"} : std::vector<std::string>{},
                .iconFile = "Icon"});
            writeIcon(bundle / "Contents/Resources/Icon.png", app.top, app.bottom, QString(app.name).left(1));
        }
    }

    static void writeIcon(const std::filesystem::path& path, QColor top, QColor bottom, const QString& letter)
    {
        std::filesystem::create_directories(path.parent_path());
        QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(0, 12, 0, 116);
        gradient.setColorAt(0, top);
        gradient.setColorAt(1, bottom);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawRoundedRect(QRectF(12, 12, 104, 104), 24, 24);
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setPixelSize(60);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(QRectF(12, 12, 104, 104), Qt::AlignCenter, letter);
        painter.end();
        image.save(QString::fromStdString(path.string()), "PNG");
    }

    ModelHarness harness;
    UiTheme ui;
    std::unique_ptr<AppModel> model;
    QPoint pointer{700, 14};
    bool pointerKnown = true;
    int quits = 0;
};

} // namespace quarn::test
