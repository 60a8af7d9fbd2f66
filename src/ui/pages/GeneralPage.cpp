/*
 * Builds the General settings page: the constructor stacks a header over a scrolling column and
 * calls the build functions in order, each adding a titled section of rows, then appends the
 * Updates section and the footer. Every shown value is written only by refresh(), which reads the
 * model, the notifier and the user defaults and asks GeneralPageTexts for the captions. refresh
 * runs on model changes, on notifier status changes, on changes to the defaults keys in shownKeys,
 * and whenever the page is shown. Controls write back through the model or the defaults. The
 * report, import and clear-history sheets are held in guarded overlay pointers, with at most one
 * of each at a time.
 */
#include "ui/pages/GeneralPage.h"

#include "app/AppLookup.h"
#include "app/AppModel.h"
#include "app/Support.h"
#include "platform/Clock.h"
#include "platform/ProgramFolders.h"
#include "platform/SystemInfo.h"
#include "platform/UserDefaults.h"
#include "ui/pages/GeneralPageState.h"
#include "ui/pages/ImportSheet.h"
#include "ui/pages/PageParts.h"
#include "ui/pages/ReportSheet.h"
#include "ui/pages/Sheet.h"
#include "ui/pages/UpdatesSection.h"
#include "ui/rules/FallbackPicker.h"
#include "ui/settings/PageChrome.h"
#include "ui/theme/AccentPicker.h"
#include "ui/theme/Containers.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Labels.h"
#include "ui/theme/QNButton.h"
#include "ui/theme/QNPopup.h"
#include "ui/theme/QNSwitch.h"
#include "ui/theme/Symbols.h"
#include "ui/theme/Theme.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace quarn {

namespace {

namespace Texts = GeneralPageTexts;

// Passes the length explicitly because a string_view need not end in a null byte; the bytes are
// read as UTF-8.
QString text(std::string_view value)
{
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

int points(double value)
{
    return static_cast<int>(std::lround(value));
}

// The user defaults the page shows.
constexpr std::array<std::string_view, 6> shownKeys{NotificationsPref::key, CountLinks::key, DetailedLog::key,
    DetailedLog::untilKey, PauseKeys::until, PauseKeys::untilResumed};

// Checkable, so clicked(bool) carries the switch's new state to the lambdas connected to it; the
// accessible name is the row's title.
QNSwitch* makeSwitch(Theme& theme, const QString& name)
{
    auto* control = new QNSwitch(theme);
    control->setCheckable(true);
    control->setAccessibleName(name);
    return control;
}

QNButton* makeButton(Theme& theme, const QString& title)
{
    return new QNButton(theme, title, {QNButtonStyle::Kind::normal, false, false});
}

QNPopup* makePopup(Theme& theme)
{
    // Starts with an empty title; refresh sets it to the current choice's label.
    return new QNPopup(theme, QString(), {std::nullopt, false, false});
}

// Falls back to "Linux" when the platform has no SystemInfo; the result goes into the
// default-browser caption.
std::string systemName(const AppModel& model)
{
    const SystemInfo* info = model.platform().systemInfo;
    return info ? info->distributionName() : std::string("Linux");
}

// The white shield on its green circle.
class Shield : public QWidget {
public:
    // In points; points() rounds it to whole pixels for the fixed size.
    static constexpr double side = 28.0;

    explicit Shield(Theme& theme)
        : m_theme(theme)
    {
        setFixedSize(points(side), points(side));
        // paintEvent reads its colours from the theme each time, so a repaint is all a theme
        // change needs; qOverload<> picks the argument-free QWidget::update.
        connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_theme.color(Theme::green));
        // The circle fills the whole fixed-size widget.
        painter.drawEllipse(QRectF(rect()));
        const double symbol = Symbols::side(13);
        QRectF box(0, 0, symbol, symbol);
        // The symbol's square is centred on the circle, whatever size Symbols::side(13) gives it.
        box.moveCenter(QRectF(rect()).center());
        Symbols::paint(painter, "checkmark.shield", box, m_theme.color(Theme::white), QFont::DemiBold);
    }

private:
    Theme& m_theme;
};

} // namespace

// Starts off: an amber dot, matching m_on's default of false.
DefaultPill::DefaultPill(Theme& theme, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_dot(new QNDot(theme, Theme::amber, 7))
    , m_text(new QLabel)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    row->addWidget(m_dot, 0, Qt::AlignVCenter);
    row->addWidget(m_text, 0, Qt::AlignVCenter);
    connect(&m_theme, &Theme::changed, this, &DefaultPill::applyTheme);
    applyTheme();
}

// m_on is stored before applyTheme runs, because the text colour is chosen from it.
void DefaultPill::setOn(bool on, const QString& label)
{
    m_on = on;
    m_text->setText(label);
    m_dot->setColor(on ? Theme::green : Theme::amber);
    applyTheme();
}

// Also runs on every theme change, so the font and the green or amber text colour follow the
// current theme.
void DefaultPill::applyTheme()
{
    m_text->setFont(Fonts::system(12));
    setLabelColor(m_text, m_theme.color(m_on ? Theme::greenText : Theme::amberText));
}

PrivacyStatement::PrivacyStatement(Theme& theme, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_shield(new Shield(theme))
    , m_title(new QLabel(QStringLiteral("Quarn collects no data")))
    , m_detail(new QLabel(
          QStringLiteral("No analytics, crash reports or account. Quarn goes online only for its own updates.")))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(12);
    // The shield and the two text lines sit in a row at least 56 high; the text column takes all
    // the stretch.
    setMinimumHeight(56);
    row->addWidget(m_shield, 0, Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setContentsMargins(0, 9, 0, 9);
    lines->setSpacing(1);
    m_detail->setWordWrap(true);
    lines->addWidget(m_title);
    lines->addWidget(m_detail);
    row->addLayout(lines, 1);
    // The policy button exists only when privacyPolicyURL() holds a URL; otherwise m_policy stays
    // null and policyButton() returns null.
    if (const auto& policy = Texts::privacyPolicyURL()) {
        m_policy = linkButton(theme, QStringLiteral("Privacy Policy"), *policy);
        row->addWidget(m_policy, 0, Qt::AlignVCenter);
    }
    connect(&m_theme, &Theme::changed, this, &PrivacyStatement::applyTheme);
    applyTheme();
}

void PrivacyStatement::applyTheme()
{
    m_title->setFont(Fonts::system(13, QFont::DemiBold));
    setLabelColor(m_title, m_theme.color(Theme::ink));
    m_detail->setFont(Fonts::system(12));
    setLabelColor(m_detail, m_theme.color(Theme::secondary));
}

// The order of the build calls is the order of the sections from top to bottom. refresh() comes
// last because it dereferences the labels, pills, switches and popups every build function
// creates.
GeneralPage::GeneralPage(Theme& theme, AppModel& model, WindowEnvironment* environment, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_model(model)
    , m_header(new PageHeader(theme, environment, text(Texts::title), text(Texts::subtitle)))
    , m_column(new PageColumn(columnWidth))
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(m_header);
    stack->addWidget(m_column, 1);

    buildAppearance();
    buildDefaultBrowser();
    buildBehaviour();
    buildRulesFile();
    buildPrivacy();
    buildHelp();
    // Built by its own class rather than addSection, but still recorded in m_sections so
    // sections() lists it in place.
    m_updates = new UpdatesSection(theme, model.updater(), model.platform());
    m_sections.push_back(m_updates);
    m_column->addWidget(m_updates);
    buildFooter();

    // refresh runs on any model change, while pendingImportChanged goes only to the import sheet's
    // sync.
    connect(&m_model, &AppModel::changed, this, &GeneralPage::refresh);
    connect(&m_model, &AppModel::pendingImportChanged, this, &GeneralPage::syncImportSheet);
    connect(&m_model.notifier(), &Notifier::statusChanged, this, &GeneralPage::refresh);
    // The defaults report every key; only the six in shownKeys refresh the page. For example,
    // writing CountLinks::key from the Count links switch refreshes it, and any other key is
    // ignored.
    connect(m_model.platform().defaults, &UserDefaults::changed, this, [this](const std::string& key) {
        for (std::string_view shown : shownKeys) {
            if (key == shown) {
                refresh();
                return;
            }
        }
    });
    refresh();
}

// The overlays are parented to the window, so deleting the page would not take them along.
// closeOverlay nulls its pointer before the deferred deletion, so a sheet already closing is not
// deleted twice here.
GeneralPage::~GeneralPage()
{
    // The sheets lie over the window, not in the page: they go with it.
    delete m_reportOverlay;
    delete m_importOverlay;
    delete m_clearOverlay;
}

QScrollArea* GeneralPage::column() const
{
    return m_column;
}

// Kept for the page's own captions and moved into the Updates section; the refresh redraws the
// captions in the new locale and zone.
void GeneralPage::setLocaleTexts(LocaleTexts texts)
{
    m_texts = texts;
    m_updates->setLocaleTexts(std::move(texts));
    refresh();
}

// Sections go into the column in the order this is called, and into m_sections in the same order.
PageSection* GeneralPage::addSection(const QString& title)
{
    auto* section = new PageSection(m_theme, title);
    m_sections.push_back(section);
    m_column->addWidget(section);
    return section;
}

void GeneralPage::buildAppearance()
{
    PageSection* section = addSection(QStringLiteral("Appearance"));
    QNRow* row = section->addRow();
    row->addWidget(
        new QNLabel(m_theme, QStringLiteral("Accent colour"), QStringLiteral("Buttons, switches and what’s picked")),
        1);
    // The accent picker works on the defaults directly; refresh never touches it.
    m_accent = new AccentPicker(m_theme, *m_model.platform().defaults);
    row->addWidget(m_accent);
}

void GeneralPage::buildDefaultBrowser()
{
    PageSection* section = addSection(QStringLiteral("Default browser"));
    QNRow* status = section->addRow();
    m_defaultLabel = new QNLabel(m_theme, QString(), QString());
    m_pill = new DefaultPill(m_theme);
    m_makeDefault = makeButton(m_theme, QStringLiteral("Make Default"));
    status->addWidget(m_defaultLabel, 1);
    status->addWidget(m_pill);
    status->addWidget(m_makeDefault);
    // Whether this button is visible is decided in refresh, by whether defaultBrowserRow offers a
    // button.
    connect(m_makeDefault, &QAbstractButton::clicked, this, [this] { m_model.makeDefault(); });

    QNRow* fallback = section->addRow();
    auto* fallbackLabel = new QNLabel(m_theme, QStringLiteral("When no rule matches, open"));
    // The label keeps its line; a long name in the pop-up gives way instead.
    fallbackLabel->titleLabel()->setWordWrap(false);
    fallback->addWidget(fallbackLabel, 1);
    // The fallback picker works on the model directly; refresh never touches it.
    m_fallback = new FallbackPicker(m_theme, m_model);
    fallback->addWidget(m_fallback);
}

void GeneralPage::buildBehaviour()
{
    PageSection* section = addSection(QStringLiteral("Behaviour"));
    QNRow* login = section->addRow();
    login->addWidget(new QNLabel(m_theme, QStringLiteral("Open at login")), 1);
    m_login = makeSwitch(m_theme, QStringLiteral("Open at login"));
    login->addWidget(m_login);
    // The refresh puts the switch back to what opensAtLogin() reports, even if the change did not
    // take.
    connect(m_login, &QAbstractButton::clicked, this, [this](bool on) {
        m_model.setOpensAtLogin(on);
        refresh();
    });

    QNRow* pause = section->addRow();
    m_pauseLabel = new QNLabel(m_theme, QStringLiteral("Pause routing"), QString());
    m_pause = makePopup(m_theme);
    pause->addWidget(m_pauseLabel, 1);
    pause->addWidget(m_pause);
    // The menu is rebuilt each time it opens, so its tick reflects the clock at that moment: a
    // timed pause that has run out shows as not paused.
    connect(m_pause->menu(), &QMenu::aboutToShow, this, &GeneralPage::fillPauseMenu);

    QNRow* clean = section->addRow();
    clean->addWidget(new QNLabel(m_theme, QStringLiteral("Remove tracking from links"),
                         QStringLiteral("Drops utm_*, fbclid, gclid and similar before the link opens")),
        1);
    m_cleanLinks = makeSwitch(m_theme, QStringLiteral("Remove tracking from links"));
    clean->addWidget(m_cleanLinks);
    connect(m_cleanLinks, &QAbstractButton::clicked, this, [this](bool on) {
        m_model.setCleanLinks(on);
        // A refused change leaves the switch showing what the rules hold.
        refresh();
    });

    QNRow* notifications = section->addRow();
    m_notificationsLabel = new QNLabel(m_theme, QStringLiteral("Notifications"), QString());
    m_notifications = makePopup(m_theme);
    notifications->addWidget(m_notificationsLabel, 1);
    notifications->addWidget(m_notifications);
    connect(m_notifications->menu(), &QMenu::aboutToShow, this, &GeneralPage::fillNotificationsMenu);
}

void GeneralPage::buildRulesFile()
{
    PageSection* section = addSection(QStringLiteral("Rules file"));
    QNRow* file = section->addRow();
    m_rulesFileLabel = new QNLabel(m_theme, QStringLiteral("rules.json"), QString());
    m_reveal = makeButton(m_theme, QStringLiteral("Show in File Manager"));
    file->addWidget(m_rulesFileLabel, 1);
    file->addWidget(m_reveal);
    // Export goes straight to the model, while Import goes through importRules so its error can be
    // kept and shown.
    connect(m_reveal, &QAbstractButton::clicked, this, [this] { m_model.revealRulesFile(); });

    QNRow* move = section->addRow();
    m_moveRulesLabel = new QNLabel(m_theme, QStringLiteral("Move your rules to another computer"), QString());
    m_export = makeButton(m_theme, QStringLiteral("Export…"));
    m_import = makeButton(m_theme, QStringLiteral("Import…"));
    move->addWidget(m_moveRulesLabel, 1);
    move->addWidget(m_export);
    move->addWidget(m_import);
    connect(m_export, &QAbstractButton::clicked, this, [this] { m_model.exportRules(); });
    connect(m_import, &QAbstractButton::clicked, this, &GeneralPage::importRules);
}

void GeneralPage::buildPrivacy()
{
    PageSection* section = addSection(QStringLiteral("Privacy"));
    m_privacy = new PrivacyStatement(m_theme);
    section->addWidget(m_privacy);

    QNRow* count = section->addRow();
    m_countLinksLabel = new QNLabel(m_theme, QStringLiteral("Count links"), QString());
    m_countLinks = makeSwitch(m_theme, QStringLiteral("Count links"));
    count->addWidget(m_countLinksLabel, 1);
    count->addWidget(m_countLinks);
    connect(m_countLinks, &QAbstractButton::clicked, this,
        [this](bool on) { m_model.platform().defaults->set(std::string(CountLinks::key), on); });

    QNRow* history = section->addRow();
    m_historyLabel = new QNLabel(m_theme, QStringLiteral("Link history"), QString());
    m_clearHistory = makeButton(m_theme, QStringLiteral("Clear History…"));
    history->addWidget(m_historyLabel, 1);
    history->addWidget(m_clearHistory);
    connect(m_clearHistory, &QAbstractButton::clicked, this, &GeneralPage::confirmClearHistory);
}

void GeneralPage::buildHelp()
{
    PageSection* section = addSection(QStringLiteral("Help"));
    QNRow* report = section->addRow();
    report->addWidget(new QNLabel(m_theme, QStringLiteral("Diagnostic report"),
                          QStringLiteral("Log, settings and rules in one file. Quarn never sends it by itself.")),
        1);
    m_createReport = makeButton(m_theme, QStringLiteral("Create Report…"));
    report->addWidget(m_createReport);
    connect(m_createReport, &QAbstractButton::clicked, this, &GeneralPage::showReport);

    QNRow* detailed = section->addRow();
    m_detailedLogLabel = new QNLabel(m_theme, QStringLiteral("Detailed log"), QString());
    m_detailedLog = makePopup(m_theme);
    detailed->addWidget(m_detailedLogLabel, 1);
    detailed->addWidget(m_detailedLog);
    connect(m_detailedLog->menu(), &QMenu::aboutToShow, this, &GeneralPage::fillDetailedLogMenu);

    // The contact row is built only when there is both a support URL and a caption; otherwise
    // m_supportLabel and m_support stay null, and contactSupport's callback checks for that.
    const auto& support = supportURL();
    const auto caption = Texts::supportCaption();
    if (support && caption) {
        QNRow* contact = section->addRow();
        m_supportLabel = new QNLabel(m_theme, QStringLiteral("Questions or a bug?"), text(*caption));
        m_support = outwardButton(m_theme, QStringLiteral("Contact Support"));
        contact->addWidget(m_supportLabel, 1);
        contact->addWidget(m_support);
        connect(m_support, &QAbstractButton::clicked, this, &GeneralPage::contactSupport);
    }
}

void GeneralPage::contactSupport()
{
    // The e-mail program may answer after the page has gone.
    writeToSupport(m_model.platform().mail, [page = QPointer<GeneralPage>(this)](bool taken) {
        // Nothing to update if the page has been destroyed or has no support row.
        if (!page || !page->m_supportLabel)
            return;
        // taken false means no mail program took the message; supportCaption(true) then returns
        // the text that asks the user to write from their own email.
        if (const auto caption = Texts::supportCaption(!taken))
            page->m_supportLabel->setSub(text(*caption));
    });
}

void GeneralPage::buildFooter()
{
    // Made from its text here: the site must read as a link.
    const auto site = Url::parse(productLineSite);
    // If the site text does not parse, the page has no footer and m_wordmark stays null.
    if (!site)
        return;
    auto* footer = new QWidget;
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 4, 0, 0);
    row->addStretch(1);
    m_wordmark = new WordmarkLink(
        m_theme, m_model, QStringLiteral("WordmarkCorvel"), 8.5, site->text(), text(site->host.value_or("")));
    row->addWidget(m_wordmark);
    row->addStretch(1);
    m_column->addWidget(footer);
}

// Overwrites every label, switch and popup title from the current sources, so calling it again is
// harmless.
void GeneralPage::refresh()
{
    const Platform& platform = m_model.platform();
    const UserDefaults& defaults = *platform.defaults;
    // The clock is read once so the pause and detailed-log captions and labels all agree on the
    // same instant.
    const Date now = platform.clock->now();

    const Texts::DefaultBrowserRow status = Texts::defaultBrowserRow(m_model.isDefault(), systemName(m_model));
    m_defaultLabel->setTitle(text(status.title));
    m_defaultLabel->setSub(text(status.sub));
    m_pill->setOn(status.on, text(status.pill));
    // defaultBrowserRow offers a button only when Quarn is not the default, so Make Default shows
    // only then.
    m_makeDefault->setVisible(status.button.has_value());

    m_login->setChecked(m_model.opensAtLogin());
    const Texts::Pause pause = Texts::Pause::read(defaults);
    const std::string fallback = appName(platform, m_model.rules().fallback.app);
    m_pauseLabel->setSub(text(Texts::pauseCaption(pause, now, fallback, m_texts)));
    // pauseChoice returns 0, 1 or 2, used as an index into pauseLabels; at() throws if the index
    // is out of range.
    m_pause->setLabel(text(Texts::pauseLabels.at(static_cast<std::size_t>(Texts::pauseChoice(pause, now)))));
    m_cleanLinks->setChecked(m_model.rules().cleanLinks);
    const NotificationsPref notifications = NotificationsPref::read(defaults);
    m_notificationsLabel->setSub(text(Texts::notificationsCaption(notifications, m_model.notifier().status())));
    m_notifications->setLabel(text(notifications.label()));

    m_rulesFileLabel->setSub(text(
        Texts::rulesFileCaption(m_model.rulesError(), m_model.store().url().parent_path(), ProgramFolders::home())));
    // The error from the last Import replaces the hint until a later import succeeds.
    m_moveRulesLabel->setSub(text(Texts::moveRulesCaption(m_importError)));

    const bool counting = CountLinks::read(defaults);
    const std::int64_t total = m_model.counts().total();
    m_countLinksLabel->setSub(text(Texts::countLinksCaption(counting)));
    m_countLinks->setChecked(counting);
    m_historyLabel->setSub(text(Texts::historyCaption(counting, total, m_texts)));
    // Whether history can be cleared is decided from the total alone, by canClearHistory.
    m_clearHistory->setEnabled(Texts::canClearHistory(total));

    const DetailedLog detailed = DetailedLog::read(defaults);
    m_detailedLogLabel->setSub(
        text(Texts::detailedLogCaption(detailed, defaults.floating(std::string(DetailedLog::untilKey)), now, m_texts)));
    m_detailedLog->setLabel(text(Texts::detailedLogLabel(detailed)));
}

// Each menu entry's index is both its position in pauseLabels and the value choosePause expects: 0
// resumes, 1 pauses for pauseHour, and 2 pauses until resumed.
void GeneralPage::fillPauseMenu()
{
    const int current
        = Texts::pauseChoice(Texts::Pause::read(*m_model.platform().defaults), m_model.platform().clock->now());
    std::vector<MenuChoice> choices;
    for (int choice = 0; choice < static_cast<int>(Texts::pauseLabels.size()); ++choice) {
        choices.push_back({text(Texts::pauseLabels[static_cast<std::size_t>(choice)]), choice == current,
            [this, choice] { Texts::choosePause(m_model, choice); }});
    }
    fillChoiceMenu(m_pause->menu(), choices);
}

void GeneralPage::fillNotificationsMenu()
{
    UserDefaults& defaults = *m_model.platform().defaults;
    const NotificationsPref current = NotificationsPref::read(defaults);
    std::vector<MenuChoice> choices;
    for (const NotificationsPref choice : NotificationsPref::allCases()) {
        choices.push_back({text(choice.label()), choice == current,
            [&defaults, choice] { defaults.set(std::string(NotificationsPref::key), choice.rawValue()); }});
    }
    fillChoiceMenu(m_notifications->menu(), choices);
}

void GeneralPage::fillDetailedLogMenu()
{
    UserDefaults& defaults = *m_model.platform().defaults;
    const DetailedLog current = DetailedLog::read(defaults);
    std::vector<MenuChoice> choices;
    for (const DetailedLog choice : DetailedLog::allCases()) {
        choices.push_back({text(Texts::detailedLogLabel(choice)), choice == current, [this, &defaults, choice] {
                               // The clock is read when the entry is chosen, not when the menu
                               // opened, so a 24-hour log counts from the click.
                               Texts::chooseDetailedLog(defaults, choice, m_model.platform().clock->now());
                           }});
    }
    fillChoiceMenu(m_detailedLog->menu(), choices);
}

// The model returns the error or nothing; nothing clears an error kept from an earlier import.
void GeneralPage::importRules()
{
    m_importError = m_model.importRules();
    refresh();
}

ReportSheet* GeneralPage::reportSheet() const
{
    // Null when no report sheet is open, or when the overlay's sheet is not a ReportSheet.
    return m_reportOverlay ? qobject_cast<ReportSheet*>(m_reportOverlay->sheet()) : nullptr;
}

ImportSheet* GeneralPage::importSheet() const
{
    return m_importOverlay ? qobject_cast<ImportSheet*>(m_importOverlay->sheet()) : nullptr;
}

SheetFrame* GeneralPage::clearConfirmation() const
{
    return m_clearOverlay ? qobject_cast<SheetFrame*>(m_clearOverlay->sheet()) : nullptr;
}

// Hides the overlay at once and deletes it later; it does nothing if the overlay is already gone.
void GeneralPage::closeOverlay(QPointer<SheetOverlay>& overlay)
{
    if (!overlay)
        return;
    // Later: the sheet's own button may be what closes it.
    overlay->hide();
    overlay->deleteLater();
    // Nulling the pointer now lets a new sheet open right away, and keeps the destructor off an
    // overlay already queued for deletion.
    overlay = nullptr;
}

// A second click while the report sheet is open does nothing.
void GeneralPage::showReport()
{
    if (m_reportOverlay)
        return;
    auto* sheet = new ReportSheet(m_theme, m_model);
    m_reportOverlay = new SheetOverlay(m_theme, this, sheet);
    // The sheet's closed signal is what removes the overlay.
    connect(sheet, &ReportSheet::closed, this, [this] { closeOverlay(m_reportOverlay); });
}

void GeneralPage::confirmClearHistory()
{
    if (m_clearOverlay)
        return;
    auto* sheet = new SheetFrame(m_theme, 380.0);
    auto* title = new QLabel(QStringLiteral("Clear the link history?"));
    title->setFont(Fonts::system(13, QFont::DemiBold));
    setLabelColor(title, m_theme.color(Theme::ink));
    auto* message
        = new QLabel(QStringLiteral("The flow chart’s counts start again from zero. Your rules stay as they are."));
    message->setWordWrap(true);
    message->setFont(Fonts::system(12));
    setLabelColor(message, m_theme.color(Theme::secondary));
    auto* cancel = new QNButton(m_theme, QStringLiteral("Cancel"), {QNButtonStyle::Kind::normal, true});
    auto* clear = new QNButton(m_theme, QStringLiteral("Clear History"), {QNButtonStyle::Kind::danger, true});
    sheet->addBlock(title);
    sheet->addBlock(message, 8.0);
    sheet->addBlock(sheet->buttonRow(nullptr, {cancel, clear}));
    sheet->setKeys(cancel, nullptr);
    m_clearOverlay = new SheetOverlay(m_theme, this, sheet);
    connect(cancel, &QAbstractButton::clicked, this, [this] { closeOverlay(m_clearOverlay); });
    // The confirmation closes before the model clears the history.
    connect(clear, &QAbstractButton::clicked, this, [this] {
        closeOverlay(m_clearOverlay);
        m_model.clearHistory();
    });
}

// Keeps at most one import sheet, always for the model's current pending import. If the pending id
// changes from A to B while A's sheet shows, A's sheet closes first, m_importOverlay becomes null,
// and a sheet for B opens.
void GeneralPage::syncImportSheet()
{
    const auto& pending = m_model.pendingImport();
    if (ImportSheet* sheet = importSheet(); sheet && (!pending || sheet->pendingID() != pending->id))
        closeOverlay(m_importOverlay);
    // A page not on screen yet has no window to cover; it looks again when shown.
    if (!pending || m_importOverlay || !isVisible())
        return;
    m_importOverlay = new SheetOverlay(m_theme, this, new ImportSheet(m_theme, m_model, *pending));
}

// Also opens an import sheet that became pending while the page was hidden, since syncImportSheet
// skips it then.
void GeneralPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refresh();
    syncImportSheet();
}

// The caller receives the page as a plain QWidget.
QWidget* makeGeneralPage(Theme& theme, AppModel& model, WindowEnvironment* environment, QWidget* parent)
{
    return new GeneralPage(theme, model, environment, parent);
}

} // namespace quarn
