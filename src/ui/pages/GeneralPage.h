#pragma once

// The General page of the settings window: the accent colour, the default
// browser and the fallback, behaviour (open at login, pause, link cleaning,
// notifications), the rules file with export and import, privacy and the
// link history, help (diagnostic report, detailed log, support), the
// Updates section and the maker's wordmark. Every value is read from the
// model, the notifier and the user defaults and changed through them; the
// page keeps only the last import's error and which sheet is open. It
// presents the report sheet, the import sheet while the model holds a
// pending import, and the confirmation before the history is cleared.

#include "ui/pages/LocaleTexts.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QScrollArea;

namespace quarn {

class AccentPicker;
class AppModel;
class FallbackPicker;
class ImportSheet;
class PageColumn;
class PageHeader;
class PageSection;
class QNButton;
class QNDot;
class QNLabel;
class QNPopup;
class QNSwitch;
class ReportSheet;
class SheetFrame;
class SheetOverlay;
class Theme;
class UpdatesSection;
class WindowEnvironment;
class WordmarkLink;

// The default-browser status: a dot and "On" or "Off", green or amber.
class DefaultPill : public QWidget {
    Q_OBJECT

public:
    explicit DefaultPill(Theme& theme, QWidget* parent = nullptr);

    void setOn(bool on, const QString& text);
    bool isOn() const { return m_on; }
    QString text() const { return m_text->text(); }

private:
    void applyTheme();

    Theme& m_theme;
    bool m_on = false;
    QNDot* m_dot;
    QLabel* m_text;
};

// The Privacy section's statement: a green shield, "Quarn collects no
// data" and what that means, and the privacy policy's link where the build
// has one.
class PrivacyStatement : public QWidget {
    Q_OBJECT

public:
    explicit PrivacyStatement(Theme& theme, QWidget* parent = nullptr);

    // None without a privacy policy.
    QNButton* policyButton() const { return m_policy; }

private:
    void applyTheme();

    Theme& m_theme;
    QWidget* m_shield;
    QLabel* m_title;
    QLabel* m_detail;
    QNButton* m_policy = nullptr;
};

class GeneralPage : public QWidget {
    Q_OBJECT

public:
    static constexpr double columnWidth = 600.0;

    // Theme and model must outlive the page. The header follows the settings
    // window's `environment`; without one it lays itself out as wide.
    GeneralPage(Theme& theme, AppModel& model, WindowEnvironment* environment, QWidget* parent = nullptr);
    ~GeneralPage() override;

    // For tests and screenshots: the locale and zone of the captions.
    void setLocaleTexts(LocaleTexts texts);

    // The sections, top to bottom, the Updates section among them.
    const std::vector<PageSection*>& sections() const { return m_sections; }
    QScrollArea* column() const;

    QNLabel* defaultLabel() const { return m_defaultLabel; }
    DefaultPill* defaultPill() const { return m_pill; }
    QNButton* makeDefaultButton() const { return m_makeDefault; }
    FallbackPicker* fallbackPicker() const { return m_fallback; }
    AccentPicker* accentPicker() const { return m_accent; }
    QNSwitch* loginSwitch() const { return m_login; }
    QNLabel* pauseLabel() const { return m_pauseLabel; }
    QNPopup* pausePopup() const { return m_pause; }
    QNSwitch* cleanLinksSwitch() const { return m_cleanLinks; }
    QNLabel* notificationsLabel() const { return m_notificationsLabel; }
    QNPopup* notificationsPopup() const { return m_notifications; }
    QNLabel* rulesFileLabel() const { return m_rulesFileLabel; }
    QNButton* revealButton() const { return m_reveal; }
    QNLabel* moveRulesLabel() const { return m_moveRulesLabel; }
    QNButton* exportButton() const { return m_export; }
    QNButton* importButton() const { return m_import; }
    PrivacyStatement* privacyStatement() const { return m_privacy; }
    QNLabel* countLinksLabel() const { return m_countLinksLabel; }
    QNSwitch* countLinksSwitch() const { return m_countLinks; }
    QNLabel* historyLabel() const { return m_historyLabel; }
    QNButton* clearHistoryButton() const { return m_clearHistory; }
    QNButton* createReportButton() const { return m_createReport; }
    QNLabel* detailedLogLabel() const { return m_detailedLogLabel; }
    QNPopup* detailedLogPopup() const { return m_detailedLog; }
    // None without a support address.
    QNLabel* supportLabel() const { return m_supportLabel; }
    QNButton* supportButton() const { return m_support; }
    // Contact Support: a new message to support in the e-mail program; the
    // row says so when there is none.
    void contactSupport();
    UpdatesSection* updatesSection() const { return m_updates; }
    WordmarkLink* wordmark() const { return m_wordmark; }

    // The sheets while they show; none otherwise.
    ReportSheet* reportSheet() const;
    ImportSheet* importSheet() const;
    SheetFrame* clearConfirmation() const;
    const std::optional<std::string>& importError() const { return m_importError; }

    // The menus as they would open now.
    void fillPauseMenu();
    void fillNotificationsMenu();
    void fillDetailedLogMenu();

    // The page's actions.
    void importRules();
    void showReport();
    void confirmClearHistory();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildAppearance();
    void buildDefaultBrowser();
    void buildBehaviour();
    void buildRulesFile();
    void buildPrivacy();
    void buildHelp();
    void buildFooter();
    PageSection* addSection(const QString& title);

    void refresh();
    void syncImportSheet();
    static void closeOverlay(QPointer<SheetOverlay>& overlay);

    Theme& m_theme;
    AppModel& m_model;
    LocaleTexts m_texts;
    std::optional<std::string> m_importError;

    PageHeader* m_header;
    PageColumn* m_column;
    std::vector<PageSection*> m_sections;
    AccentPicker* m_accent = nullptr;
    QNLabel* m_defaultLabel = nullptr;
    DefaultPill* m_pill = nullptr;
    QNButton* m_makeDefault = nullptr;
    FallbackPicker* m_fallback = nullptr;
    QNSwitch* m_login = nullptr;
    QNLabel* m_pauseLabel = nullptr;
    QNPopup* m_pause = nullptr;
    QNSwitch* m_cleanLinks = nullptr;
    QNLabel* m_notificationsLabel = nullptr;
    QNPopup* m_notifications = nullptr;
    QNLabel* m_rulesFileLabel = nullptr;
    QNButton* m_reveal = nullptr;
    QNLabel* m_moveRulesLabel = nullptr;
    QNButton* m_export = nullptr;
    QNButton* m_import = nullptr;
    PrivacyStatement* m_privacy = nullptr;
    QNLabel* m_countLinksLabel = nullptr;
    QNSwitch* m_countLinks = nullptr;
    QNLabel* m_historyLabel = nullptr;
    QNButton* m_clearHistory = nullptr;
    QNButton* m_createReport = nullptr;
    QNLabel* m_detailedLogLabel = nullptr;
    QNPopup* m_detailedLog = nullptr;
    QNLabel* m_supportLabel = nullptr;
    QNButton* m_support = nullptr;
    UpdatesSection* m_updates = nullptr;
    WordmarkLink* m_wordmark = nullptr;

    QPointer<SheetOverlay> m_reportOverlay;
    QPointer<SheetOverlay> m_importOverlay;
    QPointer<SheetOverlay> m_clearOverlay;
};

// What the settings window builds for its General page.
QWidget* makeGeneralPage(Theme& theme, AppModel& model, WindowEnvironment* environment, QWidget* parent = nullptr);

} // namespace quarn
