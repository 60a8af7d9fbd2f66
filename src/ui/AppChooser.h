#pragma once

// The panel in which the user picks an application: the installed apps by
// name with their icons, and a search field above them that narrows the
// list as the user types. The keyboard stays in the field: Up and Down
// (Page Up, Page Down) move through the list, Return chooses the app the
// user is at, Escape cancels; a double click chooses the app under it.

#include "ui/AppChoices.h"

#include <QDialog>

#include <optional>

class QScrollArea;

namespace quarn {

class AppChoiceList;
class QNButton;
class QNTextField;
class Theme;
struct Platform;

class AppChooser : public QDialog {
    Q_OBJECT

public:
    static constexpr double width = 440.0;
    static constexpr double height = 480.0;
    static constexpr double margin = 16.0;
    static constexpr double spacing = 12.0;
    static constexpr double fieldHeight = 30.0;
    static constexpr double cornerRadius = 7.0;

    // Lists the apps of `platform` as they are now. Theme and platform must
    // outlive the panel.
    AppChooser(Theme& theme, const Platform& platform, QWidget* parent = nullptr);

    const AppChoices& choices() const { return m_choices; }
    QNTextField* searchField() const { return m_field; }
    AppChoiceList* list() const { return m_list; }
    QNButton* chooseButton() const { return m_choose; }
    QNButton* cancelButton() const { return m_cancel; }

    // The app chosen, once the panel closed with one.
    const std::optional<AppChoice>& chosen() const { return m_chosen; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyTheme();
    void search(const QString& text);
    void moveBy(int rows);
    void choose();
    void refresh();
    // The list's card, in the panel's coordinates.
    QRectF cardRect() const;

    Theme& m_theme;
    AppChoices m_choices;
    QNTextField* m_field;
    QWidget* m_card;
    QScrollArea* m_scroll;
    AppChoiceList* m_list;
    QNButton* m_cancel;
    QNButton* m_choose;
    std::optional<AppChoice> m_chosen;
};

// The rows of the chooser's list, drawn from its choices: each app's icon,
// its name and, fainter, its identifier; the current app in the accent.
class AppChoiceList : public QWidget {
    Q_OBJECT

public:
    static constexpr double rowHeight = 34.0;
    static constexpr double inset = 6.0;
    static constexpr double iconSize = 20.0;
    static constexpr double padding = 10.0;

    AppChoiceList(Theme& theme, const Platform& platform, AppChoices& choices, QWidget* parent = nullptr);

    // The row at a point of the list; none between or below the rows.
    std::optional<std::size_t> rowAt(QPointF point) const;
    // Where the row at `position` of the shown apps lies.
    QRect rowRect(std::size_t position) const;
    // The choices changed: the list takes their size and redraws.
    void refresh();

signals:
    void clicked(std::size_t position);
    void doubleClicked(std::size_t position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void paintRow(QPainter& painter, std::size_t position) const;
    void setHovered(std::optional<std::size_t> position);

    Theme& m_theme;
    const Platform& m_platform;
    AppChoices& m_choices;
    std::optional<std::size_t> m_hovered;
};

} // namespace quarn
