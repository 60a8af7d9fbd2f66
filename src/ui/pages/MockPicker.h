#pragma once

// The picker card of the picker preview, 250 wide: "From Slack" and the
// link at the top, the first five entries numbered, and a footer with the
// remember box and the key hints the picker's settings call for. The
// pointer entering a row highlights it and a click picks it, through the
// preview's state; the box and the keys do nothing. It comes and goes
// fading while it scales from 94%.

#include "ui/pages/PickerPreviewState.h"
#include "ui/pages/TileStamp.h"
#include "ui/theme/Animated.h"

#include <QWidget>

#include <array>
#include <memory>
#include <optional>

namespace quarn {

class AppModel;
class Theme;

class MockPicker : public QWidget {
    Q_OBJECT

public:
    static constexpr double cardWidth = PickerPreviewState::pickerWidth;
    static constexpr double cornerRadius = 14.0;
    static constexpr double rowHeight = 26.0;
    static constexpr double rowsPadding = 4.0;

    // Where the pieces lie for `rows` rows.
    struct Layout {
        double headerHeight = 0.0;
        QRectF rows; // the rows' stack, inside its padding
        double footerTop = 0.0; // the footer's line
        double height = 0.0;

        QRectF row(int index) const;
    };
    static Layout layout(std::size_t rows);

    // One item of the footer as drawn now, in the card's coordinates:
    // `shown` is how far it has faded in.
    struct FooterItem {
        QString text;
        QRectF rect;
        double shown = 1.0;
    };

    MockPicker(Theme& theme, AppModel& model, PickerPreviewState& state, QWidget* parent = nullptr);

    // Reads the state again: the rows, the highlight, the footer's items.
    void refresh();
    // Shows or hides the card, with the preview's spring for the mock.
    void setOpen(bool open, const std::optional<Animation>& animation);
    // 0 to 1: how much of the card shows now.
    double presence() const { return m_presence.value(); }
    // The row under `point`, if any.
    std::optional<int> rowAt(QPointF point) const;
    const std::vector<PickerEntry>& shownRows() const { return m_rows; }
    // The remember box with its text, "Ctrl+C Copy" and "esc", left to
    // right; an item the page's switches took away is gone once faded out.
    std::vector<FooterItem> footerItems() const;

    // The card's shadow, for the layer under it to paint: in the parent's
    // coordinates, scaled and faded as the card is.
    void paintShadow(QPainter& painter) const;

    QSize sizeHint() const override;

signals:
    // The card came or went a little further: its shadow follows.
    void presenceChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void followPresence();
    // Scales about the top-left corner next to the pointer, else about the
    // centre.
    QPointF anchor() const;
    void paintRow(QPainter& painter, int index, const PickerEntry& entry);
    void paintFooter(QPainter& painter, const Layout& shape) const;

    Theme& m_theme;
    PickerPreviewState& m_state;
    TileStamp m_tiles;
    std::vector<PickerEntry> m_rows;
    Animated m_presence;
    std::array<std::unique_ptr<Animated>, PickerPreviewState::mockRows> m_highlight;
    Animated m_remember;
    Animated m_copy;
    std::optional<int> m_entered;
    std::optional<int> m_pressed;
};

} // namespace quarn
