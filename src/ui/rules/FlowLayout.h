#pragma once

// A layout that places its widgets left to right at their ideal sizes and
// wraps them onto further rows when the width runs out, the last one
// stretched to the end of the last row. Its height follows its width.
// After a change of its items it can move them to their new places.

#include "ui/theme/Animation.h"

#include <QLayout>
#include <QPointer>

#include <optional>
#include <vector>

class QWidget;

namespace quarn {

class Animated;
class Clock;

class FlowLayout : public QLayout {
    Q_OBJECT

public:
    explicit FlowLayout(double spacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    double flowSpacing() const { return m_spacing; }

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    // Puts a widget at `index` among the items (at the end when out of range).
    void insertWidget(int index, QWidget* widget);

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

    // The next placement moves every item from where it is to its new place
    // by `animation` on `clock`, and so do further placements while they
    // move; an item placed for the first time is put straight in its place.
    // Call it before changing the items: showing one lays them out at once.
    void animateNextPlacement(const Clock& clock, const Animation& animation);
    // Ends any motion: the next placement is taken at once.
    void placeAtOnce();
    bool isMoving() const;

private:
    struct Placement {
        QPointer<QWidget> widget;
        QRect from;
        QRect to;
    };

    // Puts the items where the motion has them now.
    void applyPlacements();

    // The shown items and their ideal sizes.
    std::vector<QLayoutItem*> shown(std::vector<QSizeF>& sizes) const;

    double m_spacing;
    QList<QLayoutItem*> m_items;
    std::optional<Animation> m_pendingMotion;
    Animation m_motion = Animation::linear(0.0);
    Animated* m_progress = nullptr; // 0 at `from`, 1 at `to`
    std::vector<Placement> m_placements;
};

} // namespace quarn
