#pragma once

// A tray whose colours the test sets; each change is announced, and every
// icon geometry asked about is kept.

#include "platform/TrayColors.h"

#include <vector>

namespace quarn::test {

class FakeTrayColors : public TrayColors {
public:
    Colors colors(const QRect& iconGeometry) override
    {
        asked.push_back(iconGeometry);
        return m_colors;
    }

    void set(const Colors& colors)
    {
        m_colors = colors;
        emit changed();
    }

    std::vector<QRect> asked;

private:
    Colors m_colors;
};

} // namespace quarn::test
