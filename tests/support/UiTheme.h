#pragma once

// A theme for widget and theme tests: a virtual clock for its animations
// and an accent the test sets.

#include "support/FakeTime.h"
#include "ui/theme/AccentSource.h"
#include "ui/theme/Animated.h"
#include "ui/theme/Theme.h"

#include <chrono>

namespace quarn::test {

class FakeAccentSource : public AccentSource {
public:
    explicit FakeAccentSource(QString text = {})
        : m_text(std::move(text))
    {
    }

    QString accentText() const override { return m_text; }

    // Stores the text and announces the change, as the user defaults do.
    void set(const QString& text)
    {
        m_text = text;
        emit accentChanged();
    }

private:
    QString m_text;
};

struct UiTheme {
    explicit UiTheme(Appearance appearance = Appearance::light)
        : theme(accent, clock, appearance)
    {
    }

    // Moves the animations along.
    void advance(std::chrono::milliseconds step) { clock.advance(step); }

    FakeClock clock;
    FakeAccentSource accent;
    Theme theme;
};

// Draws a frame at once, as the frame timers of moving values would: every
// Animated below `root` reports where it stands on the (virtual) clock.
inline void drawFrame(const QObject& root)
{
    for (Animated* value : root.findChildren<Animated*>())
        emit value->changed();
}

} // namespace quarn::test
