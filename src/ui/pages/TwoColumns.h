#pragma once

// The scrolling body of the Picker and Menu bar pages: a settings column and
// a preview column, side by side when the settings window is wide and
// stacked otherwise (TwoColumnsGeometry). Each column stacks its blocks 22
// apart, leading-aligned.

#include "ui/pages/TwoColumnsGeometry.h"

#include <QPointer>
#include <QScrollArea>

class QVBoxLayout;

namespace quarn {

class WindowEnvironment;

class TwoColumns : public QScrollArea {
    Q_OBJECT

public:
    // Follows the settings window's width class; without an environment it
    // lays itself out as wide.
    TwoColumns(WindowEnvironment* environment, bool rightFirst, QWidget* parent = nullptr);

    void addLeft(QWidget* widget);
    void addRight(QWidget* widget);
    QWidget* leftColumn() const { return m_left; }
    QWidget* rightColumn() const { return m_right; }

    WindowLayout windowLayout() const;
    // Where the columns stand at the current width.
    TwoColumnsGeometry geometryNow() const;

private:
    QPointer<WindowEnvironment> m_environment;
    bool m_rightFirst;
    QWidget* m_left;
    QWidget* m_right;
    QVBoxLayout* m_leftLayout;
    QVBoxLayout* m_rightLayout;
};

} // namespace quarn
