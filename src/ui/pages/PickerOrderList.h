#pragma once

// The Picker page's list of every picker entry in the picker's order: each
// row numbered as the picker's number keys will be, with a switch that
// shows or hides the entry. Rows are dragged to reorder them, or moved up
// and down through the accessibility actions "Move up" and "Move down";
// either writes the whole order to "pickerOrder". Hidden rows are dimmed
// and can still be moved. What it decides lives in PickerOrderState.

#include "ui/pages/PickerOrderState.h"
#include "ui/theme/Animated.h"
#include "ui/theme/Containers.h"

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QGraphicsOpacityEffect;
class QLabel;

namespace quarn {

class AppModel;
class AppTile;
class PickerOrderList;
class QNSwitch;
class Theme;
class UserDefaults;

// One row of the list.
class PickerOrderRow : public QWidget {
    Q_OBJECT

public:
    static constexpr double cornerRadius = 7.0;
    static constexpr double dragDistance = 4.0;

    PickerOrderRow(Theme& theme, AppModel& model, PickerOrderList& list, const PickerEntryItem& item);

    const PickerEntryItem& item() const { return m_item; }
    const std::string& key() const { return m_item.key; }
    void setItem(const PickerEntryItem& item, const std::string& badge);
    QString badgeText() const;
    // The name, a space and the sub text, as one line.
    QString lineText() const;
    QNSwitch* shownSwitch() const { return m_switch; }
    AppTile* tile() const { return m_tile; }
    // 1 when shown, 0.45 when hidden.
    double opacity() const;
    bool isDragged() const { return m_dragged; }
    void setDragged(bool dragged);

    // Where the row is drawn, moving toward where it belongs.
    Animated& place() { return m_place; }
    PickerOrderList& list() const { return m_list; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void applyTheme();

    Theme& m_theme;
    PickerOrderList& m_list;
    PickerEntryItem m_item;
    QWidget* m_handle;
    QLabel* m_badge;
    AppTile* m_tile;
    QWidget* m_line;
    QNSwitch* m_switch;
    QGraphicsOpacityEffect* m_dim;
    Animated m_place;
    bool m_dragged = false;
    // The press that may become a drag: where it began (global) and the row's index then.
    std::optional<QPointF> m_pressAt;
    int m_pressIndex = 0;
    bool m_dragging = false;
};

class PickerOrderList : public QNGroup {
    Q_OBJECT

public:
    static constexpr double padding = 4.0;

    // `all` is every entry in picker order; the lists are written to the
    // model's user defaults. Theme and model must outlive the list.
    PickerOrderList(
        Theme& theme, AppModel& model, std::vector<PickerEntryItem> all, double rowHeight, QWidget* parent = nullptr);
    ~PickerOrderList() override;

    const PickerOrderState& state() const { return m_state; }
    // A new list, after the user's lists changed: rows are kept by key and
    // move to their new places.
    void setAll(std::vector<PickerEntryItem> all);
    // The rows in list order.
    const std::vector<PickerOrderRow*>& rows() const { return m_rows; }
    PickerOrderRow* row(const std::string& key) const;
    int indexOf(const std::string& key) const;

    // What the rows forward.
    void dragChanged(double translation, const std::string& key, int index);
    void dragEnded(int index);
    void move(int from, int to);
    void setShown(const std::string& key, bool shown);

private:
    void place(bool animate);
    void layRows();

    Theme& m_theme;
    AppModel& m_model;
    UserDefaults& m_defaults;
    PickerOrderState m_state;
    QWidget* m_area;
    // The dragged row's shadow, which lies over the list in the page.
    QPointer<QWidget> m_shadow;
    std::vector<PickerOrderRow*> m_rows;
};

} // namespace quarn
