#pragma once

// The move window: the program's icon, a title, an explanation, a footnote
// (or the last failure in its place) and a bar with Not Now beside the main
// button. It shows what the controller's MoveState holds and hands its
// buttons, Escape and Return, and its closing, to the controller. Like the
// program's other windows it draws its own frame: the close button at the
// top left, and the header to drag it by.

#include "app/MoveToApplications.h"
#include "ui/move/MoveTexts.h"
#include "ui/settings/PointerScreen.h"

#include <QWidget>

#include <functional>
#include <string>

class QLabel;

namespace quarn {

class QNButton;
class Theme;
class WindowButtons;

// The window's content, 440 wide and as high as its texts need.
class MoveView : public QWidget {
    Q_OBJECT

public:
    static constexpr int viewWidth = 440;
    static constexpr int barHeight = 64;

    struct Actions {
        std::function<void()> move;
        std::function<void(const std::string& url)> openThatOne;
        std::function<void()> notNow;
    };

    // Where a move puts the bundle, and the home folder, for the texts.
    struct Places {
        std::string installFolder;
        std::string home;
    };

    // `iconFile` is the picture of the program's icon (SVG or PNG).
    MoveView(Theme& theme, const MoveState& state, const QString& iconFile, Actions actions, Places places,
        QWidget* parent = nullptr);

    const MoveTexts& texts() const { return m_texts; }
    QWidget* header() const { return m_header; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* bodyLabel() const { return m_body; }
    QLabel* noteLabel() const { return m_note; }
    QNButton* notNowButton() const { return m_notNow; }
    QNButton* primaryButton() const { return m_primary; }

    // What Escape and Return do: the button's click, when it is enabled.
    void pressNotNow();
    void pressPrimary();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // The texts changed, and with them perhaps the height.
    void contentChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void applyTheme();
    void layOut();

    Theme& m_theme;
    const MoveState& m_state;
    Actions m_actions;
    Places m_places;
    MoveTexts m_texts;
    QWidget* m_header;
    QWidget* m_icon;
    QLabel* m_title;
    QLabel* m_body;
    QLabel* m_note;
    QWidget* m_bar;
    QNButton* m_notNow;
    QNButton* m_primary;
    int m_headerHeight = 0;
};

// The top-level window around the view. Closing it (its close button, the
// window system, or close()) asks the controller first and tells it after;
// when the program quits (after a relaunch, or at the end of the session)
// it just goes, which answers nothing.
class MoveWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* title = "Move Quarn to Applications";

    MoveWindow(Theme& theme, MoveToApplications& controller, const QString& iconFile,
        std::function<ScreenLayout()> screens = &ScreenLayout::current);

    MoveView* view() const { return m_view; }
    WindowButtons* buttons() const { return m_buttons; }

    // Shows it in the middle of the screen under the pointer, in front.
    void present();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MoveToApplications& m_controller;
    std::function<ScreenLayout()> m_screens;
    MoveView* m_view;
    WindowButtons* m_buttons;
    bool m_quitting = false;
};

} // namespace quarn
