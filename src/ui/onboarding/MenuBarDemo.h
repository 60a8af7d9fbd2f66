#pragma once

// What the tray demo of the all-set page does, apart from its widget: the
// icon follows whether the real icon is shown, and the mock menu is open
// only while the icon is shown and the page wants it open. Hiding the icon
// folds the menu away first and fades the icon 0.2 s later; showing it
// brings the icon back first and opens the menu 0.2 s later. Each change
// comes with the animation it is drawn with. The waits run on the
// Scheduler; a later change never cancels an earlier one's second step.

#include "platform/Scheduler.h"
#include "ui/theme/Animation.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarn {

struct BrowserApp;
struct Platform;

class MenuBarDemo : public QObject {
    Q_OBJECT

public:
    static constexpr Scheduler::Duration pause{200};

    // One change of what the demo shows.
    struct Change {
        enum class What { icon, menu };
        What what = What::icon;
        bool on = false;
        std::optional<Animation> animation; // none: at once
        bool operator==(const Change&) const = default;
    };

    static Animation menuSpring() { return Animation::spring(0.36, 0.82); }

    explicit MenuBarDemo(Scheduler& scheduler, QObject* parent = nullptr);

    bool iconOn() const { return m_iconOn; }
    bool menuOn() const { return m_menuOn; }

    // Called with every change; the view animates it.
    std::function<void(const Change&)> onChange;

    // The demo came on screen: it takes the inputs at once.
    void appear(bool shown, bool open);
    // The page wants the menu open or closed.
    void setOpen(bool open);
    // The icon was switched on or off.
    void setShown(bool shown);

    // The caption under the strip, which follows the icon.
    struct Caption {
        QString text;
        bool centred = false; // else right-aligned, its right edge `rightInset` from the band's right
        double width = 0.0;
        double rightInset = 0.0;
        double spaceAbove = 0.0; // below the strip
        bool operator==(const Caption&) const = default;
    };
    static Caption caption(bool iconOn);

    // The two links the mock menu lists: where each came from and went.
    struct RecentRow {
        std::string source;
        QString host;
        std::string target;
        bool operator==(const RecentRow&) const = default;
    };
    static std::vector<RecentRow> recentRows(const Platform& platform, const std::vector<BrowserApp>& browsers);

private:
    void set(Change::What what, bool on, std::optional<Animation> animation);

    Scheduler& m_scheduler;
    bool m_shown = true;
    bool m_open = false;
    bool m_iconOn = true;
    bool m_menuOn = false;
};

} // namespace quarn
