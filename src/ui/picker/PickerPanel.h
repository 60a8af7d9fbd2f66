#pragma once

// The window the picker shows in: frameless, above other windows, without
// a taskbar entry, taking the keyboard when shown. Key presses go to
// `onKey` first; once it has been the active window, losing that (another
// window becomes active, a click elsewhere) calls `onResignKey`. Hidden, it
// may be shown again for another picker: each showing starts afresh.

#include "ui/picker/PickerState.h"

#include <QWidget>

#include <functional>

class QKeyEvent;

namespace quarn {

class PickerView;

class PickerPanel : public QWidget {
    Q_OBJECT

public:
    // `translucent`: the desktop can show through the window's clear parts;
    // else the window is cut to the card's shape.
    explicit PickerPanel(bool translucent, QWidget* parent = nullptr);

    // True when it took the key, which then goes no further.
    std::function<bool(const PickerKey& key)> onKey;
    std::function<void()> onResignKey;

    // Where the panel goes for a card of the given full size: its frame,
    // maybe less tall than the card (whose rows then scroll). Without it the
    // panel takes the card's size and its top-left corner stays.
    std::function<QRect(QSize card)> place;

    // Hosts the card (taking it over) and takes its size.
    void setContent(PickerView* view);
    PickerView* content() const { return m_view; }
    // Takes the card's size again and goes where `place` says.
    void fitContent();

    // A key press as the picker reads it.
    static PickerKey keyOf(const QKeyEvent& event);

protected:
    // The panel looks the same with the keyboard as without it: taking it
    // or losing it draws nothing again.
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool m_translucent;
    bool m_wasActive = false;
    PickerView* m_view = nullptr;
};

} // namespace quarn
