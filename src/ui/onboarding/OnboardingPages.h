#pragma once

// The four pages of the onboarding, each filling the window's page card:
// welcome, default browser, starter rules and all set. They show what the
// flow and the model hold now, redraw when those change, and hand every
// click to the flow.

#include "platform/DesktopSession.h"

#include <QString>
#include <QWidget>

#include <string>
#include <vector>

class QVBoxLayout;

namespace quarn {

class AccentPicker;
class AppFan;
class AppTile;
class MenuBarDemoView;
class OnboardingFlow;
class QNButton;
class QNPopup;
class QNSwitch;
class StarterList;
class Theme;
class ThemedText;

// What every page is made with.
struct OnboardingPageContext {
    Theme& theme;
    OnboardingFlow& flow;
    QString iconFile; // the program's icon; empty: none drawn
    double cornerRadius; // the card's
};

// The common frame: a column inset 20 at the sides and 24 at the top.
class OnboardingPage : public QWidget {
    Q_OBJECT

public:
    explicit OnboardingPage(const OnboardingPageContext& context, QWidget* parent = nullptr);

protected:
    // The page's column.
    QVBoxLayout* column() const { return m_column; }
    // A title, 18 above and 6 below, and the wrapped text under it.
    ThemedText* addTitle(const QString& title);
    ThemedText* addSubtitle(const QString& text);

    OnboardingPageContext m_context;

private:
    QVBoxLayout* m_column;
};

class WelcomePage : public OnboardingPage {
    Q_OBJECT

public:
    explicit WelcomePage(const OnboardingPageContext& context, QWidget* parent = nullptr);

    AccentPicker* accentPicker() const { return m_accent; }

private:
    AccentPicker* m_accent;
};

class DefaultBrowserPage : public OnboardingPage {
    Q_OBJECT

public:
    explicit DefaultBrowserPage(const OnboardingPageContext& context, QWidget* parent = nullptr);

    AppTile* sourceTile() const { return m_source; }
    AppTile* browserTile() const { return m_browser; }
    ThemedText* subtitle() const { return m_subtitle; }
    // The button shown now: "Make Quarn the default", "Try again", or none
    // on the green card.
    QNButton* statusButton() const { return m_button; }
    // The card's title; none while the button shows alone.
    QString statusTitle() const;

private:
    void refresh();

    AppTile* m_source;
    AppTile* m_browser;
    ThemedText* m_subtitle;
    QWidget* m_status = nullptr;
    QNButton* m_button = nullptr;
    ThemedText* m_statusTitle = nullptr;
};

class StarterRulesPage : public OnboardingPage {
    Q_OBJECT

public:
    explicit StarterRulesPage(const OnboardingPageContext& context, QWidget* parent = nullptr);

    ThemedText* sentence() const { return m_sentence; }
    ThemedText* footnote() const { return m_footnote; }
    AppFan* fan() const { return m_fan; }
    StarterList* list() const { return m_list; }

private:
    void refresh();

    QWidget* m_fanBand;
    ThemedText* m_sentence;
    AppFan* m_fan = nullptr;
    std::vector<std::string> m_fanApps;
    StarterList* m_list;
    ThemedText* m_footnote;
};

class AllSetPage : public OnboardingPage {
    Q_OBJECT

public:
    explicit AllSetPage(const OnboardingPageContext& context, QWidget* parent = nullptr);

    MenuBarDemoView* demo() const { return m_demo; }
    ThemedText* summary() const { return m_summary; }
    ThemedText* caption() const { return m_caption; }
    QNSwitch* loginSwitch() const { return m_login; }
    QNSwitch* menuBarSwitch() const { return m_menuBar; }
    QNSwitch* notificationsSwitch() const { return m_notifications; }
    // Only where the desktop shows no held keys: when the picker shows.
    QNPopup* triggerPopup() const { return m_trigger; }
    ThemedText* tip() const { return m_tip; }
    // The triggers that work here, as the menu would open now.
    void fillTriggerMenu();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();

    MenuBarDemoView* m_demo;
    ThemedText* m_summary;
    QNSwitch* m_login;
    QNSwitch* m_menuBar;
    QNSwitch* m_notifications;
    QNPopup* m_trigger = nullptr;
    ThemedText* m_caption;
    ThemedText* m_tip = nullptr;
    DesktopSession::HeldKeys m_heldKeys = DesktopSession::HeldKeys::always;
};

} // namespace quarn
