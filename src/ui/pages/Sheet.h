#pragma once

// Sheets of the settings pages: a card over the window it belongs to,
// which dims behind it and takes no pointer or keyboard input while the
// sheet shows (SheetOverlay), and the frame the General page's sheets share
// (SheetFrame).

#include <QPointer>
#include <QWidget>

#include <vector>

class QAbstractButton;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace quarn {

class Theme;

// The frame every sheet shares: its blocks stacked on the leading edge 14
// apart, 18 in from the sides and the top and 16 from the foot, a fixed
// width, on the page colour with ink for text. Escape presses the cancel
// button and Return the default one.
class SheetFrame : public QWidget {
    Q_OBJECT

public:
    static constexpr double defaultWidth = 600.0;
    static constexpr double spacing = 14.0;
    static constexpr double side = 18.0;
    static constexpr double top = 18.0;
    static constexpr double bottom = 16.0;
    static constexpr double buttonSpacing = 8.0;
    static constexpr double cornerRadius = 12.0;

    explicit SheetFrame(Theme& theme, double width = defaultWidth, QWidget* parent = nullptr);

    // Adds a block; `closer` moves it that much nearer the block above.
    void addBlock(QWidget* block, double closer = 0.0);
    QVBoxLayout* blocks() const { return m_blocks; }
    // A row for the foot: `leading` (when given) at the start, then the
    // buttons at the trailing edge, 8 apart.
    QWidget* buttonRow(QWidget* leading, const std::vector<QAbstractButton*>& buttons);
    // The buttons Escape and Return press; Return presses none without one.
    void setKeys(QAbstractButton* cancel, QAbstractButton* main);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Tab goes round the sheet's own controls, never to the window behind.
    bool focusNextPrevChild(bool next) override;

private:
    void applyTheme();

    Theme& m_theme;
    QVBoxLayout* m_blocks;
    QPointer<QAbstractButton> m_cancel;
    QPointer<QAbstractButton> m_main;
};

// Shows `sheet` over the window `host` lies in, centred across it and near
// its top, the window dimmed behind. Clicks beside the sheet go nowhere,
// and the keyboard stays in the sheet.
// The sheet scrolls when the window is too short for it. Deleting the
// overlay deletes the sheet.
class SheetOverlay : public QWidget {
    Q_OBJECT

public:
    static constexpr double dimming = 0.2;
    static constexpr double margin = 16.0;

    SheetOverlay(Theme& theme, QWidget* host, QWidget* sheet);

    QWidget* sheet() const { return m_sheet; }
    // Where the sheet stands in the overlay.
    QRect sheetRect() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    Theme& m_theme;
    QWidget* m_window;
    QScrollArea* m_scroll;
    QWidget* m_sheet;
};

} // namespace quarn
