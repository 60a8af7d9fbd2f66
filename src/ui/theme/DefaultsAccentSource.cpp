/*
 * Reads the accent text from user defaults under "accent", and emits accentChanged when that key
 * changes.
 */
#include "ui/theme/DefaultsAccentSource.h"

#include "platform/UserDefaults.h"

namespace quarn {

namespace {
constexpr const char* accentKey = "accent";
}

DefaultsAccentSource::DefaultsAccentSource(UserDefaults& defaults, QObject* parent)
    : AccentSource(parent)
    , m_defaults(defaults)
{
    m_defaults.observe(accentKey, this, [this] { emit accentChanged(); });
}

QString DefaultsAccentSource::accentText() const
{
    // A missing key gives empty text.
    return QString::fromStdString(m_defaults.text(accentKey).value_or(std::string()));
}

} // namespace quarn
