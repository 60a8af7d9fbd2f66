#pragma once

// The Rules page's header controls: the search field, the count-range menu
// with its custom-range popover, and (made by the page) the New rule button.

#include "ui/rules/CountRange.h"
#include "ui/rules/RulesPageState.h"

#include <QWidget>

#include <functional>
#include <optional>

class QCalendarWidget;
class QLabel;

namespace quarn {

class QNButton;
class QNPopup;
class QNTextField;
class Theme;

// A magnifying glass and a text field on a sunken rounded background, 28
// high; its width is the page's to set.
class SearchField : public QWidget {
    Q_OBJECT

public:
    static constexpr double fieldHeight = 28.0;
    static constexpr double padding = 9.0;
    static constexpr double spacing = 6.0;
    static constexpr double cornerRadius = 7.0;

    explicit SearchField(Theme& theme, QWidget* parent = nullptr);

    QNTextField* field() const { return m_field; }
    QString text() const;

signals:
    // On every keystroke.
    void textChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double symbolSide() const;

    Theme& m_theme;
    QNTextField* m_field;
};

// The range menu: a pop-up showing a calendar and the range's title. Its
// items are the three presets (the current one checked) and "Custom
// range…". The pop-up is made with `parent`, where its shadow falls.
class RangeMenu : public QObject {
    Q_OBJECT

public:
    RangeMenu(Theme& theme, QWidget* parent);

    // Shows `range`; `calendar` and `locale` write a custom range's days.
    void setRange(const CountRange& range, const Calendar& calendar, const std::string& locale = {});
    QNPopup* popup() const { return m_popup; }
    QString title() const;

signals:
    void presetChosen(const CountRange& range);
    void customChosen();

private:
    Theme& m_theme;
    QNPopup* m_popup;
    class RangeLabel* m_label;
};

// The custom-range popover: a calendar for each end, a note, Cancel and
// Show, on a rounded card with a hairline edge. Escape cancels and Return
// shows wherever the keyboard is in it (a calendar included); a click
// outside closes it like Cancel.
class RangePickerPopup : public QWidget {
    Q_OBJECT

public:
    static constexpr double cornerRadius = 10.0;

    RangePickerPopup(Theme& theme, RangePickerState state, QWidget* parent = nullptr);

    const RangePickerState& state() const { return m_state; }
    QCalendarWidget* fromCalendar() const { return m_from; }
    QCalendarWidget* toCalendar() const { return m_to; }
    QNButton* cancelButton() const { return m_cancel; }
    QNButton* showButton() const { return m_show; }

    // Opens under `anchor`, centred on it, within its screen; translucent
    // when the anchor's window is.
    void popUnder(QWidget* anchor);
    // Translucent, the popover's soft shadow falls around the card; opaque
    // (no compositor to show what lies behind), it is cut to the card's
    // rounded shape. Set before it shows.
    void setTranslucent(bool translucent);
    bool isTranslucent() const { return m_translucent; }
    // The card within the popover.
    QRectF cardRect() const;

    void cancel();
    // "Show".
    void apply();

signals:
    // "Show": the custom range picked.
    void applied(const CountRange& range);
    // Gone from the screen, however it was closed.
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void syncCalendars();
    void styleCalendar(QCalendarWidget* calendar);
    // Escape and Return; false for any other key.
    bool takeKey(const QKeyEvent& event);

    Theme& m_theme;
    RangePickerState m_state;
    QCalendarWidget* m_from;
    QCalendarWidget* m_to;
    QNButton* m_cancel;
    QNButton* m_show;
    QMargins m_shadowRoom;
    bool m_translucent = false;
    bool m_syncing = false;
};

} // namespace quarn
