#pragma once

// The content of the tray window, top to bottom: the current problems, each
// with a button that fixes it; the header with the product's name, the
// status line and the on switch; the recent links; and the commands to
// pause for an hour or resume, to open the settings window and to quit.
// It draws the model, the user defaults and the clock as they are now,
// again on every change the model or those defaults announce, and changes
// nothing itself: each command is an operation of the model or the
// settings window. Its only own state is which recent row is open and
// which item is under the pointer.

#include "platform/Keyboard.h"
#include "ui/menubar/MenuBarContent.h"
#include "ui/menubar/RecentRowContent.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace quarn {

class AppModel;
class QNButton;
class QNSwitch;
class RecentRow;
class Theme;

// A command row: the title, and a shortcut hint at the right. Under the
// pointer it fills with the accent colour and its texts turn white. The
// whole row takes clicks; the hint binds no key.
class MenuItem : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int itemHeight = 26;
    static constexpr double padding = 10.0;
    static constexpr double cornerRadius = 5.0;

    MenuItem(Theme& theme, const QString& title, const std::optional<QString>& shortcut, QWidget* parent = nullptr);

    std::optional<QString> shortcut() const { return m_shortcut; }
    bool isHovered() const { return m_hover; }
    QColor titleColor() const;
    QColor shortcutColor() const;
    QColor fill() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Theme& m_theme;
    std::optional<QString> m_shortcut;
    bool m_hover = false;
};

// The thin line between groups.
class MenuSeparator : public QWidget {
    Q_OBJECT

public:
    explicit MenuSeparator(Theme& theme, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
};

// A problem's row: an amber dot, the title and the body each cut to one
// line, and the button that fixes it, on an amber tint.
class ProblemRowView : public QWidget {
    Q_OBJECT

public:
    static constexpr double cornerRadius = 6.0;

    ProblemRowView(Theme& theme, const MenuBarContent::ProblemRow& row, QWidget* parent = nullptr);

    const MenuBarContent::ProblemRow& row() const { return m_row; }
    void setRow(const MenuBarContent::ProblemRow& row);
    // Both wrap: the window is narrow, and the body says what to do.
    QLabel* title() const { return m_title; }
    QLabel* body() const { return m_body; }
    QNButton* fixButton() const { return m_fix; }

signals:
    void fixClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyTheme();

    Theme& m_theme;
    MenuBarContent::ProblemRow m_row;
    QLabel* m_title;
    QLabel* m_body;
    QNButton* m_fix;
};

class MenuBarView : public QWidget {
    Q_OBJECT

public:
    static constexpr int contentWidth = 320;
    static constexpr int margin = 5;

    // `quit` asks the application to end; the application's own quit
    // unless a test hands in another.
    MenuBarView(Theme& theme, AppModel& model, std::function<void()> quit = {}, QWidget* parent = nullptr);

    // The window opens with `held` the modifiers of the click: the model
    // tests the default browser again and an Alt-click pauses or resumes.
    // Whether the window is to show.
    bool menuOpened(ModifierFlags held);

    // What it shows now.
    const MenuBarContent& content() const { return m_content; }
    const std::vector<ProblemRowView*>& problemRows() const { return m_problemRows; }
    QLabel* statusLabel() const { return m_status; }
    QNSwitch* onSwitch() const { return m_switch; }
    // None while the recent section is hidden.
    const std::vector<RecentRow*>& recentRows() const { return m_recentRows; }
    QWidget* recentSection() const { return m_recentSection; }
    MenuItem* pauseItem() const { return m_pauseItem; }
    MenuItem* settingsItem() const { return m_settingsItem; }
    MenuItem* quitItem() const { return m_quitItem; }

    // The id of the link whose row is open; none when none is.
    const std::optional<std::string>& openRow() const { return m_open.id(); }
    void toggleOpen(const RecentLink& link);

    // The commands.
    void fix(const Problem& problem);
    void setOn(bool on);
    void pauseForAnHour();
    void openSettings();
    void quit();

    // Reads everything again and redraws.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // A change of the model or the settings: drawn at once while the view
    // shows, else when it next shows, so that links pass without waiting
    // for a window no one sees.
    void changed();
    void showProblems(const std::vector<MenuBarContent::ProblemRow>& rows);
    void showRecent(std::size_t count);
    void applyTheme();
    Date now() const;

    Theme& m_theme;
    AppModel& m_model;
    std::function<void()> m_quit;
    MenuBarContent m_content;
    OpenRow m_open;
    bool m_stale = false;

    QVBoxLayout* m_problemBox;
    std::vector<ProblemRowView*> m_problemRows;
    std::vector<QWidget*> m_problemParts; // rows and their separators
    QLabel* m_title;
    QLabel* m_status;
    QNSwitch* m_switch;
    QWidget* m_recentSection;
    QLabel* m_recentLabel;
    QVBoxLayout* m_recentBox;
    std::vector<RecentRow*> m_recentRows;
    MenuItem* m_pauseItem;
    MenuItem* m_settingsItem;
    MenuItem* m_quitItem;
};

} // namespace quarn
