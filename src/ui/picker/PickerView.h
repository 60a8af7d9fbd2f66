#pragma once

// The picker's card: the source app and the link (or the batch) at the top,
// one numbered row per entry, and a footer with the remember check box and
// the key hints. It draws its picker's state and calls the state's
// operations; the panel hosts it.

#include "ui/picker/PickerContent.h"
#include "ui/theme/Animated.h"
#include "ui/theme/KeptPicture.h"

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPainter;
class QScrollArea;
class QVBoxLayout;

namespace quarn {

class AppModel;
class AppTile;
class FooterHint;
class PickerState;
class SmallCheck;
class Theme;

// One header line of a link: its host and, right after it on the same
// baseline, its path; the path gives way when the line is too long.
class PickerLinkLine : public QWidget {
    Q_OBJECT

public:
    struct Style {
        double hostSize;
        int hostWeight; // QFont::Weight
        double hostSpacing; // letter spacing
        double pathSize;
        double gap; // between host and path
        bool pathTertiary; // else secondary
    };

    PickerLinkLine(Theme& theme, Style style, QWidget* parent = nullptr);

    void setText(const PickerContent::LinkText& text);
    const PickerContent::LinkText& linkText() const { return m_text; }
    // The path as it fits the current width.
    QString shownPath() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont hostFont() const;
    QFont pathFont() const;
    double hostWidth() const;

    Theme& m_theme;
    Style m_style;
    PickerContent::LinkText m_text;
};

// One entry's row: its app's tile, name and second line, the rule badge and
// the key cap, on a highlight while it is the selected row. It tells where
// the pointer enters and moves over it (the card decides whether that
// selects it); a click picks it.
class PickerRow : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double rowHeight = 44.0;
    static constexpr double leading = 8.0;
    static constexpr double trailing = 10.0;
    static constexpr double spacing = 10.0;
    static constexpr double tileSize = 28.0;
    static constexpr double cornerRadius = 8.0;

    PickerRow(Theme& theme, AppModel& model, PickerContent::Row row, QWidget* parent = nullptr);

    const PickerContent::Row& row() const { return m_row; }
    void setRow(PickerContent::Row row);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // The highlight's strength now, 0 to 1 while it fades in or out.
    double highlight() const { return m_highlight.value(); }

    QRectF badgeRect() const;
    QRectF keyCapRect() const;

    QSize sizeHint() const override;

signals:
    // The pointer at `global`, in screen coordinates; `entered` when it has
    // just come over the row.
    void pointerAt(QPointF global, bool entered);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Everything but the highlight.
    void paintContent(QPainter& painter) const;

    Theme& m_theme;
    PickerContent::Row m_row;
    AppTile* m_tile;
    bool m_selected = false;
    Animated m_highlight;
    // What paintContent drew last.
    KeptPicture m_picture;
};

class PickerView : public QWidget {
    Q_OBJECT

public:
    // Wide enough for the remember box and the three hints, "Ctrl+C"
    // among them, on the footer's one line.
    static constexpr double cardWidth = 420.0;
    static constexpr double cornerRadius = 14.0;
    static constexpr double footerHeight = 42.0;

    // Holds the state for as long as the view lives. `translucent`: the
    // desktop shows through the window's clear parts.
    PickerView(Theme& theme, std::shared_ptr<PickerState> state, bool translucent, QWidget* parent = nullptr);

    PickerState& state() const { return *m_state; }
    // Shows another picker in this card, as a card made for it would: its
    // rows (made or dropped as its entries say), its selection shown at
    // once, nothing held for the pointer, the rows scrolled to the top. A
    // card that is not on screen keeps what it built and drew with for the
    // next picker. False, and nothing changes, for a picker of another
    // model.
    bool setState(std::shared_ptr<PickerState> state);
    const PickerContent& content() const { return m_content; }

    // The pieces, for whoever drives or inspects the card.
    AppTile* sourceTile() const { return m_sourceTile; }
    QLabel* sourceLabel() const { return m_sourceLabel; }
    PickerLinkLine* singleLine() const { return m_single; }
    QLabel* batchTitle() const { return m_batchTitle; }
    const std::vector<PickerLinkLine*>& batchLines() const { return m_batchLines; }
    QLabel* batchCaption() const { return m_batchCaption; }
    const std::vector<PickerRow*>& rows() const { return m_rows; }
    // Why there are no rows, where that needs saying.
    QLabel* emptyNote() const { return m_emptyNote; }
    // Holds the rows; they scroll in it when the card is less tall than
    // its content.
    QScrollArea* rowsArea() const { return m_rowsArea; }
    SmallCheck* rememberBox() const { return m_remember; }
    FooterHint* openHint() const { return m_open; }
    FooterHint* copyHint() const { return m_copy; }
    FooterHint* escapeHint() const { return m_escape; }

    // The card's outline within the widget: 0.5 in, so that the dark line
    // around it shows.
    QRectF cardRect() const;
    // The card's shape, for a window that cannot be transparent.
    QPainterPath cardShape() const;

    // cardWidth wide, as high as the content at that width, every row in.
    QSize sizeHint() const override;

    // The pointer rests at `global` as the card comes up: a row that then
    // lies under it is not selected until the pointer moves away from
    // there, so that Return still opens the suggestion.
    void holdHoverAt(QPoint global);

signals:
    // The card needs another height (a link joined, the header grew).
    void sizeChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The card under the pieces: its glass, footer band and edges.
    void paintCard(QPainter& painter) const;
    // As many rows as `rows`.
    void matchRows(const std::vector<PickerContent::Row>& rows);
    void refresh();
    // The labels' colours, from the theme.
    void colorLabels();
    void pointerOverRow(int index, QPointF global, bool entered);
    // Scrolls the selected row into sight.
    void revealSelected();

    Theme& m_theme;
    std::shared_ptr<PickerState> m_state;
    bool m_translucent;
    PickerContent m_content;
    // Where the pointer rested as the card came up, until it moves.
    std::optional<QPointF> m_restingPointer;
    // The card as last drawn, for its size, scale and look.
    KeptPicture m_card;
    // The selection the card last showed.
    std::optional<int> m_shownSelection;

    AppTile* m_sourceTile;
    QLabel* m_sourceLabel;
    PickerLinkLine* m_single;
    QLabel* m_batchTitle;
    QWidget* m_batchList;
    std::vector<PickerLinkLine*> m_batchLines;
    QLabel* m_batchCaption;
    QLabel* m_emptyNote;
    std::vector<PickerRow*> m_rows;
    QVBoxLayout* m_rowsLayout;
    QScrollArea* m_rowsArea = nullptr;
    SmallCheck* m_remember;
    FooterHint* m_open;
    FooterHint* m_copy;
    FooterHint* m_escape;
};

} // namespace quarn
