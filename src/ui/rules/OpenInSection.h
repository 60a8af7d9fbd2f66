#pragma once

// "Open in": where a rule's links open. The installed browsers and every
// other app a rule opens, the rule's app checked with its profiles unfolded
// under it, "Another app…" for any other application, and a note on how the
// chosen app takes links. Then the options: a new window, and bringing the
// browser forward. Every change goes through the model.

#include "core/RulesFile.h"
#include "ui/rules/OpenInChoices.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace quarn {

class AppModel;
class AppTile;
class QNGroup;
class QNNote;
class QNSwitch;
class Theme;

// An app of the list: its tile and name, and a check mark when the rule
// opens it, else what it offers ("2 profiles", "Opens in the app").
class TargetRowButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double minimumHeight = 40.0;
    static constexpr double padX = 14.0;
    static constexpr double tileSize = 20.0;
    static constexpr double spacing = 10.0;

    TargetRowButton(Theme& theme, AppModel& model, const TargetChoice& choice, QWidget* parent = nullptr);

    const TargetChoice& choice() const { return m_choice; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    TargetChoice m_choice;
    AppTile* m_tile;
};

// A profile under the rule's app: its dot and name, and a check mark on the
// one the rule opens, else its identifier.
class ProfileRowButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double rowHeight = 32.0;
    static constexpr double cornerRadius = 7.0;

    ProfileRowButton(Theme& theme, const ProfileChoice& choice, QWidget* parent = nullptr);

    const ProfileChoice& choice() const { return m_choice; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    ProfileChoice m_choice;
};

class OpenInSection : public QWidget {
    Q_OBJECT

public:
    // `chooseOther` lets the user pick any application and applies the
    // change it is given with the chosen identifier.
    OpenInSection(Theme& theme, AppModel& model,
        std::function<void(const std::function<void(Rule&, const std::string&)>&)> chooseOther,
        QWidget* parent = nullptr);

    // Shows `rule` as it is now.
    void setRule(const Rule& rule);

    // The actions, as the rows run them.
    void chooseTarget(const std::string& id);
    void chooseProfile(const BrowserProfile& profile, const std::string& app);
    void chooseAnotherApp();

    // The parts, for tests and screenshots.
    const OpenInChoices& choices() const { return m_choices; }
    const std::vector<TargetRowButton*>& rows() const { return m_rows; }
    const std::vector<ProfileRowButton*>& profileRows() const { return m_profileRows; }
    QAbstractButton* anotherAppRow() const { return m_another; }
    QNNote* note() const { return m_note; }

private:
    void rebuild();

    Theme& m_theme;
    AppModel& m_model;
    std::function<void(const std::function<void(Rule&, const std::string&)>&)> m_chooseOther;
    Rule m_rule;
    OpenInChoices m_choices;
    bool m_built = false;
    QNGroup* m_group;
    std::vector<QWidget*> m_parts; // rows and the profile panel, in order
    std::vector<TargetRowButton*> m_rows;
    std::vector<ProfileRowButton*> m_profileRows;
    QAbstractButton* m_another;
    QNNote* m_note;
};

// The options under "Open in": a new window, and bringing the browser forward.
class OptionsGroup : public QWidget {
    Q_OBJECT

public:
    OptionsGroup(Theme& theme, AppModel& model, QWidget* parent = nullptr);

    void setRule(const Rule& rule);
    // Sets a flag of the rule through the model.
    void setNewWindow(bool on);
    void setBringForward(bool on);

    QNSwitch* newWindowSwitch() const { return m_newWindow; }
    QNSwitch* bringForwardSwitch() const { return m_bringForward; }

private:
    void setFlag(bool Rule::*flag, bool on);

    AppModel& m_model;
    Rule m_rule;
    QNSwitch* m_newWindow;
    QNSwitch* m_bringForward;
};

} // namespace quarn
