#pragma once

// The editor of one rule in the Rules page's inspector: a title bar with
// the rule's number, its on switch and the move, duplicate and delete
// buttons; the note that blocks editing while rules.json has an error; the
// header with the rule's link count; and the rule's sections: the warning
// for a rule that never runs, the source app ("From"), the match ("When the
// link"), the target ("Open in"), the options and the try section. It keeps
// no copy of the rule: every change goes through the model and it redraws
// from the model's rules. The title bar's edits and the warning's move run
// in a spring: the warning fades in or out and the buttons' dimming follows.

#include "core/LinkCounts.h"
#include "ui/rules/AmberBox.h"
#include "ui/rules/InspectorMotion.h"
#include "ui/rules/InspectorParts.h"
#include "ui/rules/RuleInspectorState.h"

#include <QWidget>

#include <functional>
#include <string>

class QLabel;
class QMenu;
class QVBoxLayout;

namespace quarn {

class AppModel;
class MatchSection;
class OpenInSection;
class OptionsGroup;
class QNAppLabel;
class QNButton;
class QNNote;
class QNPopup;
class QNSwitch;
class Reveal;
class Theme;
class TrySection;

// The amber box over the sections of a rule that an earlier rule shadows:
// what happens, and two ways out.
class ShadowWarningBox : public AmberBox {
    Q_OBJECT

public:
    explicit ShadowWarningBox(Theme& theme, QWidget* parent = nullptr);

    void setWarning(const ShadowWarning& warning);
    // The whole message as plain text, the lead included.
    QString message() const;
    QNButton* moveAboveButton() const { return m_moveAbove; }
    QNButton* someDomainsButton() const { return m_someDomains; }

private:
    ShadowWarning m_warning;
    QNButton* m_moveAbove;
    QNButton* m_someDomains;
};

// "From": the rule's source app in a menu of likely apps and "Choose an
// App…", with a note while the app is not installed.
class FromSection : public QWidget {
    Q_OBJECT

public:
    // `choose` gets the chosen identifier; `chooseOther` opens the panel.
    FromSection(Theme& theme, AppModel& model, std::function<void(const std::string&)> choose,
        std::function<void()> chooseOther, QWidget* parent = nullptr);

    void setSource(const std::string& from);
    const std::string& source() const { return m_from; }

    QNPopup* popup() const { return m_popup; }
    QNAppLabel* label() const { return m_label; }
    QNNote* note() const { return m_note; }
    // Lays the menu out for the source sections as they are now; the menu
    // does it each time it opens.
    void fillMenu();

private:
    Theme& m_theme;
    AppModel& m_model;
    std::function<void(const std::string&)> m_choose;
    std::function<void()> m_chooseOther;
    std::string m_from;
    QNPopup* m_popup;
    QNAppLabel* m_label;
    QNNote* m_note;
};

class RuleInspector : public QWidget {
    Q_OBJECT

public:
    // Theme and model must outlive it.
    RuleInspector(
        Theme& theme, AppModel& model, std::string ruleID, InspectorActions actions, QWidget* parent = nullptr);

    // The page's link counts and the caption of its range.
    void setCounts(const LinkCounts::Table& counts, const QString& period);

    const RuleInspectorState& state() const { return m_state; }
    const std::string& ruleID() const { return m_ruleID; }
    // What is being typed, kept while this rule stays shown.
    RuleDrafts& drafts() { return m_drafts; }
    const RuleDrafts& drafts() const { return m_drafts; }

    // The actions of the title bar and of the warning; all but "Only some
    // domains" run in the spring of an edit.
    void setRuleOn(bool on);
    void moveUp();
    void moveDown();
    void duplicate();
    void remove();
    void moveAboveShadow();
    void onlySomeDomains();
    // Another selection is taking its place: what is typed in the match
    // field goes without being added, also when the field then loses its
    // focus as this inspector hides.
    void discardTyping();
    // A source app chosen in the "From" menu.
    void chooseSource(const std::string& id);
    // Lets the user pick an app in the Applications folder and applies
    // `change` with its identifier; a cancelled panel changes nothing.
    void chooseOtherApp(const std::function<void(Rule&, const std::string&)>& change);

    // The parts, for tests and screenshots.
    InspectorBar* bar() const { return m_bar; }
    QLabel* titleLabel() const { return m_title; }
    QNSwitch* onSwitch() const { return m_on; }
    IconAction* moveUpButton() const { return m_up; }
    IconAction* moveDownButton() const { return m_down; }
    IconAction* duplicateButton() const { return m_duplicate; }
    IconAction* deleteButton() const { return m_delete; }
    QNNote* errorNote() const { return m_errorNote; }
    Hero* hero() const { return m_hero; }
    // The sections, disabled while rules.json has an error.
    QWidget* sections() const { return m_sections; }
    ShadowWarningBox* shadowWarning() const { return m_warning; }
    // The slot the warning fades in and out of.
    Reveal* shadowWarningSlot() const { return m_warningSlot; }
    FromSection* fromSection() const { return m_source; }
    MatchSection* matchSection() const { return m_match; }
    OpenInSection* openInSection() const { return m_openIn; }
    OptionsGroup* optionsGroup() const { return m_options; }
    TrySection* trySection() const { return m_try; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void applyTheme();
    // Makes `change` in the spring of an edit.
    void inSpring(const std::function<void()>& change);

    Theme& m_theme;
    AppModel& m_model;
    std::string m_ruleID;
    InspectorActions m_actions;
    RuleInspectorState m_state;
    RuleDrafts m_drafts;
    ChangeAnimation m_changes;
    LinkCounts::Table m_counts;
    QString m_period;

    InspectorBar* m_bar;
    QLabel* m_title;
    QNSwitch* m_on;
    IconAction* m_up;
    IconAction* m_down;
    IconAction* m_duplicate;
    IconAction* m_delete;
    InspectorBody* m_body;
    QNNote* m_errorNote;
    Hero* m_hero;
    QWidget* m_sections;
    ShadowWarningBox* m_warning;
    Reveal* m_warningSlot;
    FromSection* m_source;
    MatchSection* m_match;
    OpenInSection* m_openIn;
    OptionsGroup* m_options;
    TrySection* m_try;
};

} // namespace quarn
