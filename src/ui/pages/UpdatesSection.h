#pragma once

// The Updates section of the General page: the switch for automatic
// updates and the row with the running version, what the updater is doing,
// and the one action that fits: Check Now, Restart Now, Download, or a
// spinning indicator while it works. Follows the updater and the
// "autoUpdate" user default while it shows.

#include "ui/pages/LocaleTexts.h"
#include "ui/pages/PageParts.h"
#include "ui/pages/UpdatesSectionState.h"

#include <QWidget>

namespace quarn {

class QNButton;
class QNLabel;
class QNSwitch;
class Theme;
class Updater;
struct Platform;

class UpdatesSection : public PageSection {
    Q_OBJECT

public:
    static constexpr double versionRowHeight = 52.0;
    static constexpr double iconSide = 32.0;

    // Uses the platform's user defaults, clock, main bundle and system
    // names. Theme, updater and platform must outlive it.
    UpdatesSection(Theme& theme, Updater& updater, const Platform& platform, QWidget* parent = nullptr);

    UpdatesTexts::Snapshot snapshot() const;
    UpdatesTexts::Action action() const { return m_action; }

    QNSwitch* autoUpdateSwitch() const { return m_switch; }
    QNLabel* autoUpdateLabel() const { return m_autoLabel; }
    ProgramIcon* icon() const { return m_icon; }
    QNLabel* versionLabel() const { return m_version; }
    // The button shown at the end of the version row; none while the
    // spinner shows.
    QNButton* actionButton() const;
    QNButton* checkButton() const { return m_check; }
    QNButton* restartButton() const { return m_restart; }
    QNButton* downloadButton() const { return m_download; }
    Spinner* spinner() const { return m_spinner; }

    // For tests and screenshots: the locale and zone the texts are written in.
    void setLocaleTexts(LocaleTexts texts);

    void restartNow();
    void download();
    void checkNow();

private:
    void refresh();

    Updater& m_updater;
    const Platform& m_platform;
    LocaleTexts m_texts;
    UpdatesTexts::Action m_action = UpdatesTexts::Action::checkNow;
    QNLabel* m_autoLabel;
    QNSwitch* m_switch;
    ProgramIcon* m_icon;
    QNLabel* m_version;
    QNButton* m_check;
    QNButton* m_restart;
    QNButton* m_download;
    Spinner* m_spinner;
};

} // namespace quarn
