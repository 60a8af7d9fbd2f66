#pragma once

// Windows the test says are wholly under others; every window followed is
// kept.

#include "platform/WindowCover.h"

#include <set>

namespace quarn::test {

class FakeWindowCover : public WindowCover {
public:
    void follow(quintptr window) override { followed.insert(window); }
    bool isCovered(quintptr window) const override { return m_covered.contains(window); }

    void setCovered(quintptr window, bool covered)
    {
        if (covered)
            m_covered.insert(window);
        else
            m_covered.erase(window);
        emit changed(window);
    }

    std::set<quintptr> followed;

private:
    std::set<quintptr> m_covered;
};

} // namespace quarn::test
