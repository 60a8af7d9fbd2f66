#include "ui/pages/UpdatesSection.h"

#include "app/AppModel.h"
#include "app/Updater.h"
#include "platform/Clock.h"
#include "platform/MainBundle.h"
#include "platform/SystemInfo.h"
#include "platform/UserDefaults.h"
#include "ui/ProgramImages.h"
#include "ui/theme/Containers.h"
#include "ui/theme/Labels.h"
#include "ui/theme/QNButton.h"
#include "ui/theme/QNSwitch.h"

namespace quarn {

namespace {

QString text(std::string_view value)
{
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

} // namespace

UpdatesSection::UpdatesSection(Theme& theme, Updater& updater, const Platform& platform, QWidget* parent)
    : PageSection(theme, text(UpdatesTexts::title), parent)
    , m_updater(updater)
    , m_platform(platform)
    , m_autoLabel(new QNLabel(theme, text(UpdatesTexts::autoUpdateTitle), QString()))
    , m_switch(new QNSwitch(theme))
    , m_icon(new ProgramIcon(ProgramImages::file(platform.mainBundle, ProgramImages::icon), iconSide))
    , m_version(new QNLabel(theme, QString(), QString()))
    , m_check(new QNButton(theme, text(UpdatesTexts::actionTitle(UpdatesTexts::Action::checkNow))))
    , m_restart(new QNButton(theme, text(UpdatesTexts::actionTitle(UpdatesTexts::Action::restartNow)),
          {QNButtonStyle::Kind::primary, false, false}))
    , m_download(new QNButton(theme, text(UpdatesTexts::actionTitle(UpdatesTexts::Action::download)),
          {QNButtonStyle::Kind::primary, false, false}))
    , m_spinner(new Spinner(theme))
{
    QNRow* autoRow = addRow();
    autoRow->addWidget(m_autoLabel, 1);
    autoRow->addWidget(m_switch);
    m_switch->setCheckable(true);
    m_switch->setAccessibleName(text(UpdatesTexts::autoUpdateTitle));

    QNRow* versionRow = addRow(versionRowHeight);
    versionRow->addWidget(m_icon);
    versionRow->addWidget(m_version, 1);
    versionRow->addWidget(m_spinner);
    for (QNButton* button : {m_check, m_restart, m_download})
        versionRow->addWidget(button);
    m_download->setSymbol("arrow.up.right", 8, QFont::Bold);
    m_download->setSymbolAfterText(4);

    connect(m_switch, &QAbstractButton::clicked, this, [this](bool on) {
        m_platform.defaults->set(Updater::autoUpdateKey, on);
        refresh();
    });
    connect(m_check, &QAbstractButton::clicked, this, &UpdatesSection::checkNow);
    connect(m_restart, &QAbstractButton::clicked, this, &UpdatesSection::restartNow);
    connect(m_download, &QAbstractButton::clicked, this, &UpdatesSection::download);
    for (auto signal : {&Updater::stateChanged, &Updater::lastCheckedChanged, &Updater::updatedFromChanged})
        connect(&m_updater, signal, this, &UpdatesSection::refresh);
    m_platform.defaults->observe(Updater::autoUpdateKey, this, [this] { refresh(); });
    refresh();
}

UpdatesTexts::Snapshot UpdatesSection::snapshot() const
{
    const MainBundle bundle = m_platform.mainBundle ? *m_platform.mainBundle : MainBundle{};
    return {m_updater.state(), m_updater.lastChecked(), m_updater.updatedFrom(),
        Updater::autoUpdate(*m_platform.defaults), Updater::runningVersion(bundle), Updater::runningBuild(bundle)};
}

void UpdatesSection::setLocaleTexts(LocaleTexts texts)
{
    m_texts = std::move(texts);
    refresh();
}

void UpdatesSection::refresh()
{
    const UpdatesTexts::Snapshot now = snapshot();
    const std::string system = m_platform.systemInfo ? m_platform.systemInfo->distributionName() : "Linux";
    m_switch->setChecked(now.autoUpdate);
    m_autoLabel->setSub(QString::fromStdString(UpdatesTexts::autoUpdateCaption(now.autoUpdate)));
    m_version->setTitle(QString::fromStdString(UpdatesTexts::versionLine(now.runningVersion, now.runningBuild)));
    m_version->setSub(QString::fromStdString(UpdatesTexts::statusLine(now, m_platform.clock->now(), m_texts, system)));

    m_action = UpdatesTexts::action(now.state.kind);
    using Action = UpdatesTexts::Action;
    m_spinner->setVisible(m_action == Action::progress);
    m_check->setVisible(m_action == Action::checkNow);
    m_restart->setVisible(m_action == Action::restartNow);
    m_download->setVisible(m_action == Action::download);
}

QNButton* UpdatesSection::actionButton() const
{
    switch (m_action) {
    case UpdatesTexts::Action::restartNow:
        return m_restart;
    case UpdatesTexts::Action::download:
        return m_download;
    case UpdatesTexts::Action::checkNow:
        return m_check;
    case UpdatesTexts::Action::progress:
        break;
    }
    return nullptr;
}

void UpdatesSection::restartNow()
{
    m_updater.install(true);
}

void UpdatesSection::download()
{
    if (const auto site = Url::parse(Updater::website))
        AppModel::open(*site);
}

void UpdatesSection::checkNow()
{
    m_updater.checkNow();
}

} // namespace quarn
