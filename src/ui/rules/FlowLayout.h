#pragma once

// A layout that places its widgets left to right at their ideal sizes and
// wraps them onto further rows when the width runs out, the last one
// stretched to the end of the last row. Its height follows its width.

#include <QLayout>

#include <vector>

namespace quarn {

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

private:
    // The shown items and their ideal sizes.
    std::vector<QLayoutItem*> shown(std::vector<QSizeF>& sizes) const;

    double m_spacing;
    QList<QLayoutItem*> m_items;
};

} // namespace quarn
