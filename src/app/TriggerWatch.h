#pragma once

// Keeps the problem of a picker trigger the desktop keeps from working:
// raised while "pickerTrigger" waits for a held key (Shift or Alt, the
// default among them) on a desktop session that lets no program see held
// keys, so that the user learns why Shift-click never brings the picker up;
// cleared as soon as the trigger is one that works. It is not posted as a
// notification: a setting, not an event, it shows as the tray icon's dot,
// in the tray window's list and on the Picker page.

#include <QObject>

namespace quarn {

class AppModel;

class TriggerWatch : public QObject {
    Q_OBJECT

public:
    // Checks now, then at each change of the trigger. The model must
    // outlive it.
    explicit TriggerWatch(AppModel& model, QObject* parent = nullptr);

private:
    void check();

    AppModel& m_model;
};

} // namespace quarn
