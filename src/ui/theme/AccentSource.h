#pragma once

// Where the theme reads the user's accent choice: the stored text of the
// "accent" user default, and word whenever it changes. The program binds it
// to its user defaults; tests give a fake.

#include <QObject>
#include <QString>

namespace quarn {

class AccentSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The stored text, or the empty text when "accent" is not set.
    virtual QString accentText() const = 0;

signals:
    void accentChanged();
};

} // namespace quarn
