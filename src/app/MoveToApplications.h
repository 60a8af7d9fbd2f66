#pragma once

// The offer to move the program into an Applications folder. At launch it
// decides whether this copy should ask; the move window (made by the views)
// shows the offer, and its answers come back here: Not Now lets the launch
// go on, a move installs this copy as "Quarn.app" in Applications and
// relaunches from there, and switching opens a copy already there instead.
// Main thread only; the file work runs on the platform's executor with
// copied values.

#include "app/Windows.h"
#include "core/Expected.h"
#include "core/InstallLocation.h"
#include "platform/Log.h"
#include "platform/Platform.h"

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

class Apps;
class DiskImageVolumes;
class ExtendedAttributes;
class Trash;
namespace Files {
class Moves;
}

// What the move window shows. The controller changes it; the window
// redraws on `changed`.
class MoveState : public QObject {
    Q_OBJECT

public:
    // Which offer the window makes.
    struct Kind {
        enum class Case { alreadyThere, move };

        Case is = Case::move;
        std::string url{}; // for `alreadyThere`: the copy to switch to

        bool operator==(const Kind&) const = default;

        static Kind move() { return {}; }
        static Kind alreadyThere(std::string url) { return {Case::alreadyThere, std::move(url)}; }
    };

    explicit MoveState(QObject* parent = nullptr);

    const Kind& kind() const { return m_kind; }
    // A move or a switch is under way.
    bool working() const { return m_working; }
    // The last failure's text, shown in place of the footnote.
    const std::optional<std::string>& error() const { return m_error; }

    void setKind(Kind kind);
    void setWorking(bool working);
    void setError(std::optional<std::string> error);

signals:
    void changed();

private:
    Kind m_kind;
    bool m_working = false;
    std::optional<std::string> m_error;
};

// What the move offer reaches outside itself beyond the platform; each
// one left empty takes the program's own.
struct MoveHooks {
    // Starts the relaunch script that opens `opening` once this process
    // has ended, ejecting the disk image at `detaching`; the error's
    // description when it can't start. The launcher's
    // launchRelaunchScript.
    std::function<std::optional<std::string>(const std::string& opening, const std::optional<std::string>& detaching)>
        relaunch{};
    // The renames of the install. The system's.
    Files::Moves* moves = nullptr;
};

class MoveToApplications : public QObject, public Windows::MoveOffer {
    Q_OBJECT

public:
    // The move window. It asks windowShouldClose() before it closes (by
    // the user or by close()) and reports windowWillClose() once it does.
    class Window {
    public:
        virtual ~Window() = default;
        // Shows the window on the screen under the pointer, in front.
        virtual void show() = 0;
        virtual void close() = 0;
    };
    using WindowMaker = std::function<std::unique_ptr<Window>(MoveToApplications&)>;

    using Hooks = MoveHooks;

    // User defaults.
    static constexpr const char* notNowAtKey = "moveNotNowAt";
    // Either one switches the offer off (for making screenshots).
    static constexpr const char* shotKey = "QuarnShot";
    static constexpr const char* snapshotKey = "QuarnSnapshot";

    static constexpr std::string_view bundleName = "Quarn.app";
    // The mark a downloaded file carries; the installed copy loses it.
    static constexpr std::string_view quarantineAttribute = "com.apple.quarantine";

    // Uses the platform's main bundle, user defaults, log, apps, running
    // copies, disk-image volumes, Trash, extended attributes, executor and
    // workspace. `makeWindow` makes the move window the first time it shows.
    MoveToApplications(const Platform& platform, WindowMaker makeWindow, Hooks hooks = {}, QObject* parent = nullptr);
    ~MoveToApplications() override;
    MoveToApplications(const MoveToApplications&) = delete;
    MoveToApplications& operator=(const MoveToApplications&) = delete;

    // At launch: shows the offer and keeps `then` (true), or shows nothing
    // (false). No offer in the debug build, while "QuarnShot" holds a text
    // or "QuarnSnapshot" is true, from inside Applications, from a place
    // where Not Now was answered, or for a program outside a bundle.
    bool run(std::function<void()> then) override;

    // A copy to use instead of moving this one: a running copy of this
    // program in Applications (any build), else a newer build in the
    // system's Applications folder, else in the user's.
    std::optional<std::string> existingCopy() const;
    // The bundle at `bundle` has this identifier and a build above `build`.
    static bool isNewerCopy(
        const Apps& apps, const std::string& bundle, const std::string& bundleID, std::int64_t build);

    // The window's actions.
    void notNow();
    void move();
    void openThatOne(const std::string& url);
    // While a move or a switch runs the window stays.
    bool windowShouldClose() const;
    // Closing the window is answering Not Now, unless it was answered.
    void windowWillClose();

    // What install() works with; each may be used off the main thread.
    struct InstallServices {
        Trash& trash;
        ExtendedAttributes& attributes;
        Files::Moves& moves;
        // Where a folder open to others' writes is said.
        Log* log = nullptr;
    };

    // Where a move puts the bundle: `systemApplications` when that is a
    // folder this user may write to, else "Applications" in `home`.
    static std::filesystem::path installFolder(
        const std::filesystem::path& systemApplications, const std::filesystem::path& home);

    // Installs the bundle at `source` as "Quarn.app" in installFolder() of
    // `systemApplications` and `home` (made when missing, 0755 at most; a
    // user's folder other users may write to is said in the log): copied
    // (`copy`) or moved to a hidden temporary name there, an item already
    // at the destination moved to the Trash, then renamed into place; if
    // the Trash or the rename fails, the source is put back (or the copy
    // removed) and the older item stays in the Trash. The installed copy
    // loses its quarantine mark. Blocking; any thread. The installed
    // bundle's path, or the description of the failure.
    static Expected<std::filesystem::path, std::string> install(const std::filesystem::path& source, bool copy,
        const std::filesystem::path& systemApplications, const std::filesystem::path& home,
        const InstallServices& services);
    // The mount point of the disk image to eject once this copy has quit:
    // for a copy on a volume that volume, while it is mounted and is a disk
    // image; for a translocated copy the first mounted disk image holding
    // this very copy. None elsewhere, and for a volume that is no disk
    // image (a removable medium, another partition). Blocking; any thread.
    static std::optional<std::string> diskImageToEject(const InstallLocation& location,
        const std::optional<std::string>& bundleID, const std::optional<std::string>& build,
        const DiskImageVolumes& volumes, const Apps& apps);
    // "Quarn.app" on the volume at `mount` has this identifier and build
    // (an absent one matching only an absent one).
    static bool volumeHoldsThisCopy(const std::string& mount, const std::optional<std::string>& bundleID,
        const std::optional<std::string>& build, const Apps& apps);

    MoveState& state() { return m_state; }
    const MoveState& state() const { return m_state; }
    // Where the running bundle sits, as run() found it.
    const InstallLocation& location() const { return m_location; }
    const std::string& path() const { return m_path; }
    const std::string& home() const { return m_home; }
    // The rest of the launch is waiting for an answer.
    bool isWaiting() const { return bool(m_then); }
    // None until the offer has shown.
    Window* window() const { return m_window.get(); }

private:
    void showWindow();
    void installed(const std::filesystem::path& bundle, const std::optional<std::string>& mount);
    void moveFailed(const std::string& description);
    void switchToThatOne(const std::string& url, const std::optional<std::string>& mount);
    // Starts the relaunch script and quits; the error when it can't start.
    std::optional<std::string> relaunch(const std::string& url, const std::optional<std::string>& mount);
    // Where the volumes are mounted now, disk images or not.
    std::vector<std::string> mountPoints() const;
    std::string locationText() const;

    Platform m_platform;
    WindowMaker m_makeWindow;
    Hooks m_hooks;
    Logger m_log;
    MoveState m_state;
    std::unique_ptr<Window> m_window;
    InstallLocation m_location = InstallLocation::applications();
    std::string m_path;
    std::string m_home;
    std::function<void()> m_then;
};

} // namespace quarn
