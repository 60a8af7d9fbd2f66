#pragma once

// "When the link": which links a rule takes. A menu chooses any link, a list
// of domains or a list of patterns; a list shows its values as removable
// chips followed by a field for the next one, wrapping like words. What is
// typed becomes a value on Return or when the field loses focus; Backspace
// in the empty field removes the last chip. Every change goes
// through the model. A value added or removed here comes or goes with a
// quick fade and scale while the others move to their new places.

#include "core/RulesFile.h"
#include "ui/theme/Animated.h"
#include "ui/theme/SmallControls.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QLabel;

namespace quarn {

class AppModel;
class ChangeAnimation;
class FlowLayout;
class QNPopup;
class Theme;
struct RuleDrafts;

// The field for the next value: 110 wide at least, 22 high; it tells of
// Backspace, and of focus coming and going, before it acts on them.
class DraftField : public QNTextField {
    Q_OBJECT

public:
    static constexpr double minimumWidth = 110.0;
    static constexpr double fieldHeight = 22.0;

    DraftField(Theme& theme, std::function<void()> onSubmit, QWidget* parent = nullptr);

    // Backspace: true when the key was taken, so the text stays.
    std::function<bool()> onDelete;
    std::function<void(bool)> onFocus;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

// The rounded well the chips and the field lie on; its edge turns to the
// accent while the field has focus.
class ValueEditor : public QWidget {
    Q_OBJECT

public:
    static constexpr double padding = 3.0;
    static constexpr double spacing = 6.0;
    static constexpr double minimumHeight = 28.0;
    static constexpr double cornerRadius = 7.0;

    explicit ValueEditor(Theme& theme, QWidget* parent = nullptr);

    FlowLayout* flow() const { return m_flow; }
    void setFocused(bool focused);
    // 0 unfocused to 1 focused, moving.
    double focusAmount() const { return m_focus.value(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    FlowLayout* m_flow;
    Animated m_focus;
};

class MatchSection : public QWidget {
    Q_OBJECT

public:
    // `drafts` holds what is typed and `changes` the animation of the change
    // being made; they and the model must outlive the section.
    MatchSection(
        Theme& theme, AppModel& model, RuleDrafts& drafts, ChangeAnimation& changes, QWidget* parent = nullptr);
    ~MatchSection() override;

    // Shows `rule` as it is now, and what is typed.
    void setRule(const Rule& rule);

    // The actions. Return, a focus loss, a chip's cross and Backspace run
    // theirs in the quick animation of a value coming or going.
    void setMatchKind(int position);
    void commitDraft();
    // Empties the field and what is typed, adding nothing.
    void discardDraft();
    void removeValue(const std::string& value);
    // Backspace in the field: true when it removed the last chip.
    bool deleteLastChip();

    // The parts, for tests and screenshots.
    QNPopup* popup() const { return m_popup; }
    DraftField* field() const { return m_field; }
    ValueEditor* editor() const { return m_editor; }
    QLabel* anySentence() const { return m_any; }
    // The chips of the rule's values; a chip fading out is no longer one.
    const std::vector<QNTag*>& chips() const { return m_chips; }
    // Lays the menu out for the rule as it is; the menu does it as it opens.
    void fillMenu();

private:
    void showValues(const std::vector<std::string>& values);
    QNTag* makeChip(const std::string& value);
    void focusChanged(bool focused);
    void applyTheme();
    // Runs `change` in the animation of a value coming or going.
    void animated(const std::function<void()>& change);

    Theme& m_theme;
    AppModel& m_model;
    RuleDrafts& m_drafts;
    ChangeAnimation& m_changes;
    Rule m_rule;
    std::vector<std::string> m_shownValues;
    QNPopup* m_popup;
    QLabel* m_any;
    ValueEditor* m_editor;
    DraftField* m_field;
    std::vector<QNTag*> m_chips;
};

} // namespace quarn
