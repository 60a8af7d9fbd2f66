#pragma once

// The program's way to the operating system: one object holding every
// platform service, handed to whoever needs them. The program makes the
// Linux one; tests make theirs from real and fake pieces. The services are
// not owned here.

namespace quarn {

class Clock;
class Scheduler;
class Executor;
class UserDefaults;
class Log;
class Keyboard;
class FileEvents;
class Notifications;
class Apps;
class Processes;
class LaunchServices;
class Workspace;
struct MainBundle;
class LoginItem;
class SystemEvents;
class FilePanels;
class UrlSession;
class SystemInfo;
class Mail;
class TrayColors;
class TrayHost;
class DiskImageVolumes;
class RunningCopies;
class Trash;
class ExtendedAttributes;
class WindowCover;

struct Platform {
    Clock* clock = nullptr;
    Scheduler* scheduler = nullptr;
    Executor* executor = nullptr;
    UserDefaults* defaults = nullptr;
    Log* log = nullptr;
    Keyboard* keyboard = nullptr;
    FileEvents* fileEvents = nullptr;
    Notifications* notifications = nullptr;
    Apps* apps = nullptr;
    Processes* processes = nullptr;
    LaunchServices* launchServices = nullptr;
    Workspace* workspace = nullptr;
    const MainBundle* mainBundle = nullptr;
    LoginItem* loginItem = nullptr;
    SystemEvents* systemEvents = nullptr;
    FilePanels* filePanels = nullptr; // provided by the views
    UrlSession* urlSession = nullptr;
    SystemInfo* systemInfo = nullptr;
    Mail* mail = nullptr;
    TrayColors* trayColors = nullptr;
    TrayHost* trayHost = nullptr;
    DiskImageVolumes* diskImageVolumes = nullptr;
    RunningCopies* runningCopies = nullptr;
    Trash* trash = nullptr;
    ExtendedAttributes* extendedAttributes = nullptr;
    WindowCover* windowCover = nullptr;
};

} // namespace quarn
