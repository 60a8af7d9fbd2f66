#pragma once

// Whether every shadow laid under a control (ShadowUnder) in a window is
// where it belongs: hidden, or on screen under a control that is on screen
// too, exactly as large as that control and the shadow's room.

#include "ui/theme/Shadow.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace quarn::test {

inline ::testing::AssertionResult shadowsFollowTheirCasters(const QWidget& root)
{
    int shown = 0;
    for (const ShadowUnder* shadow : root.findChildren<ShadowUnder*>()) {
        if (!shadow->isVisible())
            continue;
        ++shown;
        const QWidget* caster = shadow->caster();
        const QRect where = shadow->geometry();
        if (!caster || !caster->isVisible())
            return ::testing::AssertionFailure() << "a shadow of " << where.width() << "×" << where.height() << " at ("
                                                 << where.x() << ", " << where.y() << ") under no visible control";
        const QRect wanted
            = caster->geometry().adjusted(-ShadowUnder::room, -ShadowUnder::room, ShadowUnder::room, ShadowUnder::room);
        if (shadow->parentWidget() != caster->parentWidget() || where != wanted)
            return ::testing::AssertionFailure()
                << "the shadow of a " << caster->metaObject()->className() << " lies at (" << where.x() << ", "
                << where.y() << ") " << where.width() << "×" << where.height() << ", not at (" << wanted.x() << ", "
                << wanted.y() << ") " << wanted.width() << "×" << wanted.height();
    }
    return ::testing::AssertionSuccess() << shown << " shadows in place";
}

} // namespace quarn::test
