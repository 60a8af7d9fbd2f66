/*
 * Implements the Theme: accent changes are passed on as its own change signal, appearance changes
 * are signalled only when the value differs, and the accent text is turned into colours that are
 * reused while that text stays the same.
 */
#include "ui/theme/Theme.h"

#include "ui/theme/AccentSource.h"

namespace quarn {

Theme::Theme(AccentSource& accent, const Clock& clock, Appearance appearance, QObject* parent)
    : QObject(parent)
    , m_accent(accent)
    , m_clock(clock)
    , m_appearance(appearance)
    , m_cachedColors(Accent::named("Blue").colors())
{
    connect(&m_accent, &AccentSource::accentChanged, this, &Theme::changed);
}

void Theme::setAppearance(Appearance appearance)
{
    if (appearance == m_appearance)
        return;
    m_appearance = appearance;
    emit changed();
}

AccentColors Theme::accentColors() const
{
    const QString text = m_accent.accentText();
    // The cache starts with no text, so the first call always computes the colours.
    if (m_cachedText == text)
        return m_cachedColors;
    m_cachedColors = Accent(text.toStdString()).colors();
    m_cachedText = text;
    return m_cachedColors;
}

} // namespace quarn
