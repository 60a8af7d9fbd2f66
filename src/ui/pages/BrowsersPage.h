#pragma once

// The Browsers page of the settings window: whether Quarn is the default
// browser and the fallback, then one tile per installed app that takes web
// links (its version, how many rules use it, and its profiles with a switch
// that shows or hides each in the picker, or a note), and the choice of
// what happens when a rule's profile cannot be used. The header's button
// lists the browsers again. Everything is read from the model and the user
// defaults; the page keeps only the rescan's phase.

#include "ui/pages/BrowsersPageState.h"
#include "ui/theme/Animated.h"
#include "ui/theme/Containers.h"
#include "ui/theme/QNButton.h"

#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

class QGraphicsOpacityEffect;
class QScrollArea;
class QVBoxLayout;

namespace quarn {

class AppModel;
class AppTile;
class FallbackPicker;
class PageColumn;
class PageHeader;
class QNDot;
class QNElidedText;
class QNNote;
class QNPopup;
class QNSwitch;
class Theme;
class WindowEnvironment;

// The header's rescan button: an indicator and a text for each phase, the
// change cross-fading; disabled while a scan runs.
class RescanButton : public QNButton {
    Q_OBJECT

public:
    static constexpr double spacing = 6.0;
    static constexpr double indicatorSide = 12.0;

    explicit RescanButton(Theme& theme, QWidget* parent = nullptr);

    Rescan::Phase phase() const { return m_phase; }
    void setPhase(Rescan::Phase phase);
    // The text of the phase shown now.
    QString labelText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double contentWidth(Rescan::Phase phase) const;
    void paintLabel(QPainter& painter, Rescan::Phase phase, double opacity) const;

    Theme& m_theme;
    Rescan::Phase m_phase = Rescan::Phase::idle;
    Rescan::Phase m_previous = Rescan::Phase::idle;
    Animated m_fade; // 0: the previous phase shows, 1: the current one
    QTimer m_frames; // turns the indicator while it shows
};

// The first row of the status card: a green or amber circle, the two lines
// and, while Quarn is not the default, the Make Default button.
class DefaultStatusRow : public QWidget {
    Q_OBJECT

public:
    explicit DefaultStatusRow(Theme& theme, QWidget* parent = nullptr);

    void setStatus(const BrowsersPageTexts::DefaultStatus& status);
    const BrowsersPageTexts::DefaultStatus& status() const { return m_status; }
    QNButton* makeDefaultButton() const { return m_makeDefault; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* subLabel() const { return m_sub; }

private:
    void applyTheme();

    Theme& m_theme;
    BrowsersPageTexts::DefaultStatus m_status;
    QWidget* m_circle;
    QLabel* m_title;
    QLabel* m_sub;
    QNButton* m_makeDefault;
};

// One profile of an app's tile: its dot, name and identifier, whether the
// picker shows it and the switch that changes that.
class ProfileRowView : public QNRow {
    Q_OBJECT

public:
    ProfileRowView(Theme& theme, QWidget* parent = nullptr);

    void setRow(const BrowsersPageTexts::ProfileRow& row);
    const BrowsersPageTexts::ProfileRow& row() const { return m_row; }
    QNSwitch* shownSwitch() const { return m_switch; }
    QLabel* statusLabel() const { return m_status; }
    // The name, cut short where the row is too narrow, and the identifier,
    // kept whole.
    QNElidedText* nameLabel() const { return m_name; }
    QNElidedText* idLabel() const { return m_id; }
    // The dot, the name and the identifier, dimmed while hidden.
    QWidget* identity() const { return m_identity; }
    double identityOpacity() const;

signals:
    void shownChosen(const std::string& key, bool shown);

private:
    void applyTheme();

    Theme& m_theme;
    BrowsersPageTexts::ProfileRow m_row;
    QWidget* m_identity;
    QGraphicsOpacityEffect* m_dim;
    QNDot* m_dot;
    QNElidedText* m_name;
    QNElidedText* m_id;
    QLabel* m_status;
    QNSwitch* m_switch;
};

// The card of one installed app.
class BrowserTile : public QNGroup {
    Q_OBJECT

public:
    BrowserTile(Theme& theme, AppModel& model, const BrowserApp& app, QWidget* parent = nullptr);

    const std::string& id() const { return m_app.id; }
    // The header's texts. A long name is cut short, the version after it
    // never.
    QString nameLine() const;
    QString versionText() const { return m_version; }
    QNElidedText* nameLabel() const { return m_name; }
    QLabel* versionLabel() const { return m_versionLabel; }
    QString usageText() const { return m_usage->text(); }
    const BrowsersPageTexts::TileBody& body() const { return m_body; }
    // The note row's text; empty without one.
    QString noteText() const;
    const std::vector<ProfileRowView*>& profileRows() const { return m_profiles; }

    // Reads the model and "pickerHidden" again.
    void refresh();

signals:
    void shownChosen(const std::string& key, bool shown);

private:
    void applyTheme();

    Theme& m_theme;
    AppModel& m_model;
    BrowserApp m_app;
    QString m_version;
    BrowsersPageTexts::TileBody m_body;
    AppTile* m_tile;
    QNElidedText* m_name;
    QLabel* m_versionLabel;
    QNElidedText* m_identifier;
    QLabel* m_usage;
    QLabel* m_note = nullptr;
    std::vector<BrowserProfile> m_profileList;
    std::vector<ProfileRowView*> m_profiles;
};

class BrowsersPage : public QWidget {
    Q_OBJECT

public:
    static constexpr double columnWidth = 600.0;

    // Theme and model must outlive the page. The header follows the settings
    // window's `environment`; without one it lays itself out as wide.
    BrowsersPage(Theme& theme, AppModel& model, WindowEnvironment* environment, QWidget* parent = nullptr);

    PageHeader* header() const { return m_header; }
    QScrollArea* column() const;
    RescanButton* rescanButton() const { return m_rescanButton; }
    Rescan& rescan() { return m_rescan; }
    DefaultStatusRow* statusRow() const { return m_status; }
    FallbackPicker* fallbackPicker() const { return m_fallback; }
    const std::vector<BrowserTile*>& tiles() const { return m_tiles; }
    // In the tiles' place while no web browser is installed: what that means.
    QWidget* noBrowserCard() const { return m_noBrowser; }
    // The profile-failure choice and its note; none without a browser whose
    // profiles can be read.
    QWidget* profileFailureBlock() const { return m_failureBlock; }
    QNPopup* profileFailurePopup() const { return m_failurePopup; }
    QNNote* profileFailureNote() const { return m_failureNote; }

    // The menu as it would open now.
    void fillProfileFailureMenu();

private:
    void buildStatus();
    void buildTiles();
    void buildProfileFailure();
    void refresh();

    Theme& m_theme;
    AppModel& m_model;
    Rescan m_rescan;
    PageHeader* m_header;
    RescanButton* m_rescanButton;
    PageColumn* m_column;
    DefaultStatusRow* m_status = nullptr;
    FallbackPicker* m_fallback = nullptr;
    QWidget* m_tileBlock = nullptr;
    QWidget* m_noBrowser = nullptr;
    QVBoxLayout* m_tileLayout = nullptr;
    std::vector<BrowserTile*> m_tiles;
    QWidget* m_failureBlock = nullptr;
    QNPopup* m_failurePopup = nullptr;
    QNNote* m_failureNote = nullptr;
};

// What the settings window builds for its Browsers page.
QWidget* makeBrowsersPage(Theme& theme, AppModel& model, WindowEnvironment* environment, QWidget* parent = nullptr);

} // namespace quarn
