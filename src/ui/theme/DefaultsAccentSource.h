#pragma once

// The accent choice as the user defaults keep it, under "accent".

#include "ui/theme/AccentSource.h"

namespace quarn {

class UserDefaults;

class DefaultsAccentSource : public AccentSource {
    Q_OBJECT

public:
    explicit DefaultsAccentSource(UserDefaults& defaults, QObject* parent = nullptr);

    QString accentText() const override;

private:
    UserDefaults& m_defaults;
};

} // namespace quarn
