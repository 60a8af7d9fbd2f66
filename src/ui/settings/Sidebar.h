#pragma once

// The settings window's list of pages: a strip at the top that moves the
// window (the title-bar buttons stand over it), one row per page with its
// symbol, title and marker, and the status pill that says whether links
// are being routed.

#include "app/SettingsPage.h"
#include "platform/Scheduler.h"
#include "ui/settings/SidebarState.h"

#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <string_view>

class QLabel;

namespace quarn {

class AppModel;
class Animated;
class NavRow;
class PulseDot;
class QNDot;
class Theme;

class Sidebar : public QWidget {
    Q_OBJECT

public:
    static constexpr double stripHeight = 52.0;

    // `picked` runs after a row set the model's page.
    Sidebar(Theme& theme, AppModel& model, std::function<void()> picked, QWidget* parent = nullptr);
    ~Sidebar() override;

    NavRow* row(SettingsPage page) const;
    QWidget* strip() const { return m_strip; }
    // The row's marker as shown: the problem dot, or the count's text.
    bool showsProblem(SettingsPage page) const;
    QString countText(SettingsPage page) const;
    QString statusText() const;
    PulseDot* statusDot() const { return m_pulse; }

private:
    struct Row {
        NavRow* row = nullptr;
        QWidget* symbol = nullptr;
        QLabel* title = nullptr;
        QNDot* dot = nullptr;
        QLabel* count = nullptr;
    };

    void refresh();
    void refreshStatus();
    void applyTheme();

    Theme& m_theme;
    AppModel& m_model;
    std::function<void()> m_picked;
    QWidget* m_strip;
    std::array<Row, allSettingsPages.size()> m_rows;
    PulseDot* m_pulse;
    QLabel* m_status;
    Animated* m_statusFade;
    std::optional<std::string_view> m_statusLabel;
    Scheduler::Handle m_pauseEnd;
};

} // namespace quarn
