/*
 * Builds every platform service once and hands them out as one `Platform` of pointers. The
 * constructor's initializer list wires each service to the ones it needs, such as the log,
 * scheduler, file events and apps. Those are always members declared earlier, so they already
 * exist when passed. After that it connects waking to the scheduler and starts settings salvage on
 * the executor.
 */
#include "platform/linux/LinuxPlatform.h"

namespace quarn {

// Members are made in their header order, not the order written here; `m_log` comes before
// `m_defaults`, and `m_fileEvents` and `m_appsReader` before `m_apps`. Any reordering must keep
// each pointer target declared before its user. Without an identifier in the bundle, the apps use
// `QUARN_BUNDLE_ID`.
LinuxPlatform::LinuxPlatform(MainBundle bundle, const ProgramFolders& folders)
    : m_bundle(std::move(bundle))
    , m_scheduler(&m_clock)
    , m_defaults(PlistDefaults::filePath(folders), &m_log, PlistDefaults::Salvage::later)
    , m_keyboard(m_session)
    , m_fileEvents(&m_log)
    , m_notifications(QDBusConnection::sessionBus())
    , m_apps(&m_fileEvents, m_bundle.identifier.value_or(QUARN_BUNDLE_ID), &m_scheduler, &m_appsReader, &m_log)
    , m_processes(&m_apps)
    , m_launchServices(QDBusConnection::sessionBus(), &m_log)
    , m_workspace(QDBusConnection::sessionBus(), &m_apps)
    , m_loginItem(m_bundle)
    , m_systemEvents(QDBusConnection::systemBus())
    , m_urlSession(HelperUrlSession::helperIn(m_bundle))
    , m_mail(m_scheduler)
    , m_trayHost(QDBusConnection::sessionBus(), &m_trayColors)
{
    // Timers stand still while the machine sleeps; on waking, whatever fell
    // due meanwhile runs.
    QObject::connect(
        &m_systemEvents, &SystemEvents::didWake, &m_systemEvents, [this] { m_scheduler.machineDidWake(); });
    // Both arguments are members declared before `m_systemEvents`, so they are already
    // constructed.
    m_systemEvents.followDefaultApplications(m_fileEvents, m_scheduler);
    // A settings file too large to read whole is read beside the first
    // links, never before them.
    m_defaults.salvageOn(m_executor);
}

// Each call fills a fresh `Platform`. Fields not assigned below keep their default value, so
// `filePanels` stays empty.
Platform LinuxPlatform::platform()
{
    Platform platform;
    platform.clock = &m_clock;
    platform.scheduler = &m_scheduler;
    platform.executor = &m_executor;
    platform.defaults = &m_defaults;
    platform.log = &m_log;
    platform.keyboard = &m_keyboard;
    platform.fileEvents = &m_fileEvents;
    platform.notifications = &m_notifications;
    platform.apps = &m_apps;
    platform.processes = &m_processes;
    platform.launchServices = &m_launchServices;
    platform.workspace = &m_workspace;
    platform.mainBundle = &m_bundle;
    platform.loginItem = &m_loginItem;
    platform.systemEvents = &m_systemEvents;
    platform.urlSession = &m_urlSession;
    platform.systemInfo = &m_systemInfo;
    platform.mail = &m_mail;
    platform.trayColors = &m_trayColors;
    platform.trayHost = &m_trayHost;
    platform.diskImageVolumes = &m_diskImageVolumes;
    platform.runningCopies = &m_runningCopies;
    platform.trash = &m_trash;
    platform.extendedAttributes = &m_extendedAttributes;
    platform.windowCover = &m_windowCover;
    platform.session = &m_session;
    return platform;
}

} // namespace quarn
