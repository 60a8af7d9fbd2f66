#pragma once

// "Open in": where a rule's links open. The installed browsers and every
// other app a rule opens, the rule's app checked with its profiles unfolded
// under it, "Another app…" for any other application, and a note on how the
// chosen app takes links. Then the options: a new window, and bringing the
// browser forward. Every change goes through the model. A click on an app or
// a profile eases the check mark, the profiles and the note over to the new
// choice; every other change shows at once.

#include "core/RulesFile.h"
#include "ui/rules/OpenInChoices.h"
#include "ui/theme/Animated.h"

#include <QAbstractButton>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarn {

class AppModel;
class AppTile;
class ChangeAnimation;
class QNGroup;
class QNNote;
class QNSwitch;
class Reveal;
class Theme;

// The secondary text at the trailing end of a row as it is drawn, ending at
// `right`: the name, `nameWidth` wide from `nameLeft`, comes first, and
// the text has what the name leaves, a third of the room at least; longer,
// it is cut in its middle, and where not even that fits it is left out.
struct TrailingText {
    // Between the name and the text.
    static constexpr double gap = 10.0;

    QString text;
    QRectF box;

    static TrailingText of(const QString& sub, double nameWidth, double nameLeft, double right, double height);
};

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
    // Becoming or ceasing to be the current app fades the check mark and the
    // text into each other and moves the name's colour, by `animation`.
    void setChoice(const TargetChoice& choice, const std::optional<Animation>& animation);
    // 0 drawn as another app, 1 as the current one; in between while moving.
    double currentAmount() const { return m_current.value(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    TargetChoice m_choice;
    // What the row says as another app; kept while it becomes the current
    // one, so that the text fades out.
    std::string m_sub;
    AppTile* m_tile;
    Animated m_current;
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
    // Being chosen or no longer chosen fades the check mark, the identifier
    // and the card behind into the new look, by `animation`.
    void setChoice(const ProfileChoice& choice, const std::optional<Animation>& animation);
    // 0 drawn as not chosen, 1 as chosen; in between while moving.
    double selectedAmount() const { return m_selected.value(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    ProfileChoice m_choice;
    Animated m_selected;
};

// The profiles of the rule's app, unfolded under its row.
class ProfilePanel : public QWidget {
    Q_OBJECT

public:
    // Clicking a row calls `choose` with its profile.
    ProfilePanel(Theme& theme, std::function<void(const BrowserProfile&)> choose, QWidget* parent = nullptr);

    // The same profiles keep their rows, which move to their new look by
    // `animation`; other profiles get new rows at once.
    void setProfiles(const std::vector<ProfileChoice>& profiles, const std::optional<Animation>& animation);
    const std::vector<ProfileRowButton*>& rows() const { return m_rows; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    std::function<void(const BrowserProfile&)> m_choose;
    std::vector<ProfileRowButton*> m_rows;
};

class OpenInSection : public QWidget {
    Q_OBJECT

public:
    // `chooseOther` lets the user pick any application and applies the
    // change it is given with the chosen identifier. `changes` holds the
    // animation of the change being made; it must outlive the section.
    OpenInSection(Theme& theme, AppModel& model, ChangeAnimation& changes,
        std::function<void(const std::function<void(Rule&, const std::string&)>&)> chooseOther,
        QWidget* parent = nullptr);

    // Shows `rule` as it is now.
    void setRule(const Rule& rule);

    // The actions, as the rows run them: an app or a profile in the eased
    // animation of a new target, another app at once.
    void chooseTarget(const std::string& id);
    void chooseProfile(const BrowserProfile& profile, const std::string& app);
    void chooseAnotherApp();

    // The parts, for tests and screenshots: the rows and the profile panel
    // of the list as it is now (not those fading out), each in the slot it
    // fades in and out of.
    const OpenInChoices& choices() const { return m_choices; }
    const std::vector<TargetRowButton*>& rows() const { return m_rows; }
    const std::vector<ProfileRowButton*>& profileRows() const { return m_profileRows; }
    ProfilePanel* profilePanel() const;
    static Reveal* slotOf(QWidget* part);
    QAbstractButton* anotherAppRow() const { return m_another; }
    QNNote* note() const { return m_note; }
    Reveal* noteSlot() const { return m_noteSlot; }

private:
    // A row or a profile panel of the list, named by what it shows.
    struct Part {
        std::string key;
        Reveal* slot = nullptr;
        TargetRowButton* row = nullptr;
        ProfilePanel* panel = nullptr;
    };

    void update(const std::optional<Animation>& animation);
    Part makePart(const std::string& key, const TargetChoice& choice, bool panel);

    Theme& m_theme;
    AppModel& m_model;
    ChangeAnimation& m_changes;
    std::function<void(const std::function<void(Rule&, const std::string&)>&)> m_chooseOther;
    Rule m_rule;
    OpenInChoices m_choices;
    bool m_built = false;
    QNGroup* m_group;
    std::vector<Part> m_parts; // in order
    std::vector<TargetRowButton*> m_rows;
    std::vector<ProfileRowButton*> m_profileRows;
    QAbstractButton* m_another;
    QNNote* m_note;
    Reveal* m_noteSlot;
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
