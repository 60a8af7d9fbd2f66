#pragma once

// Installed applications on Linux: the bundles in the application folders
// (see BundleFiles::applicationFolders), then those registered with Launch
// Services through a desktop entry of ours in $XDG_DATA_HOME/applications,
// then the applications of the desktop (DesktopApps), each through a bundle
// made for it (DesktopAppBundles). Of the apps with one identifier the
// first counts: a bundle before a desktop entry.
//
// "com.apple.Safari", where no app has that identifier, stands for the
// system's own browser: the desktop's default for web links from before
// this program took over, else the first installed of Firefox ESR, Firefox,
// Chromium and Chrome, else any other app for https but this program. It
// is that browser's bundle with the identifier "com.apple.Safari".
//
// The apps are read into an index in memory. Given a file-events service,
// the index is kept: it watches the folders apps are installed in and is
// read again when something in them comes or goes, refreshDelay after the
// first change told of; without one nothing would tell it, so every call
// reads the folders afresh.
//
// A kept index is kept between runs too, in indexFile(): a start answers
// from it at once when none of the folders it was read from has changed
// since (by their modification times), and reads the apps again all the
// same (startReadingDelay later, given a reader and a scheduler), telling
// what changed. With a reader, the readings run off the main thread and
// the lookups answer from the index meanwhile; only lookups made before
// there is any index (no usable file) wait for the first one.
//
// A reading writes nothing: the apps of the desktop are in the index as
// the bundles made for them would be, and the bundles of those that open
// web links (DesktopAppBundles) are made once the apps are known: after a
// start's first reading, startReadingDelay later, so that the links the
// program was started with go first; after a later reading, at once.
//
// A reading that could not open or read what is there for a reason that
// passes (BundleFiles::ReadFailures: no descriptor or memory left, an I/O
// error) is no account of the apps: the index stays as it was, and the
// reading is tried again retryDelay later, each further time twice as late
// up to longestRetryDelay. Until a reading is whole again, and while a
// change told of waits to be read, a reading is owed: whoever must not act
// on apps known to be out of date asks for it at once (whenRead), which
// also waits for the first index while there is none.
//
// At most maxWatches folders are watched: the application folders first,
// then their subfolders by depth. A change in a folder past that shows
// with the next reading (another folder's change, a retry, the next start).

#include "platform/Apps.h"
#include "platform/Executor.h"
#include "platform/FileEvents.h"
#include "platform/Log.h"
#include "platform/Scheduler.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quarn {

class LinuxApps : public Apps {
public:
    // Made on the main thread, where the watches deliver their events and
    // `scheduler` runs the readings they call for (without one, each change
    // is read at once). `bundleID` names the program's folders: the one of
    // the bundles it makes (DesktopAppBundles::folder) and the one the index
    // is kept in. `reader` runs the readings of a kept index (without one,
    // they run on the main thread); it must outlive this object. `log`
    // hears of readings that failed and of folders left unwatched.
    explicit LinuxApps(FileEvents* fileEvents = nullptr, std::string bundleID = QUARN_BUNDLE_ID,
        Scheduler* scheduler = nullptr, Executor* reader = nullptr, Log* log = nullptr, QObject* parent = nullptr);
    ~LinuxApps() override;

    // How long after the first change of a burst the apps are read again.
    static constexpr Scheduler::Duration refreshDelay = std::chrono::milliseconds(200);
    // How long after a start that answered from the index file the apps are
    // read again: the links the program was started with go first.
    static constexpr Scheduler::Duration startReadingDelay = std::chrono::seconds(3);
    // When a reading that failed is tried again: after retryDelay, then
    // each time twice as late, at most longestRetryDelay.
    static constexpr Scheduler::Duration retryDelay = std::chrono::seconds(1);
    static constexpr Scheduler::Duration longestRetryDelay = std::chrono::seconds(64);
    // The most folders watched at once. Each watch is one of the user's
    // inotify watches, which every program of the user draws on.
    static constexpr std::size_t maxWatches = 256;

    // Where the index is kept between runs: in the program's cache folder.
    static std::filesystem::path indexFile(const std::string& bundleID);

    bool hasIndex() const override;
    bool readingOwed() const override;
    void whenRead(std::function<void()> then) override;

    std::optional<BundleInfo> bundleAt(const std::string& location) const override;
    std::optional<BundleInfo> appWithBundleID(const std::string& bundleID) const override;
    std::vector<BundleInfo> appsForScheme(const std::string& scheme) const override;
    // In search order. A desktop app counts when one of its entries shows in
    // the desktop's menus (is not NoDisplay); a bundle always does.
    std::vector<BundleInfo> installedApps() const override;
    std::vector<Name> installedAppNames() const override;

    // The app whose processes run `program` (an absolute path with every
    // link followed): a desktop app whose command runs it. Of apps whose
    // commands run one program, the one whose own arguments (beside the
    // app's) are among the process's `arguments`, the most of them; else
    // the first.
    std::optional<BundleInfo> appRunning(
        const std::filesystem::path& program, const std::vector<std::string>& arguments = {}) const;
    // The desktop app that starts the Flatpak app with this id, or the snap
    // with this name.
    std::optional<BundleInfo> flatpakApp(const std::string& appID) const;
    std::optional<BundleInfo> snapApp(const std::string& name) const;

    // Where the desktop id of the browser that was the default before this
    // program comes from (none when it was never recorded): the record
    // LinuxLaunchServices keeps, unless a test says otherwise.
    using DesktopIDSource = std::function<std::optional<std::string>()>;
    void setPreviousDefaultBrowser(DesktopIDSource source);

    static constexpr const char* safariID = "com.apple.Safari";

private:
    struct Index;
    struct Shared;
    struct Reading;
    // Each folder a reading reads, with its modification time (none when it
    // is missing), taken before the reading.
    using Stamps = std::vector<std::pair<std::string, std::optional<std::int64_t>>>;

    // The index now: the kept one (waiting for the first when there is none
    // yet), or a fresh one when nothing keeps it.
    std::shared_ptr<const Index> index() const;
    std::optional<BundleInfo> systemBrowser(const Index& index) const;
    // Reads the apps again, and tells when they changed; `atStart`, for the
    // first time.
    void refresh(bool atStart = false);
    // `through`: the changes told of before the reading began.
    void finish(Reading reading, std::uint64_t through, bool atStart);
    void retry(const std::string& failure);
    // Makes the bundles the latest reading owes, `delay` from now (on the
    // reader, given one and a scheduler; else at once).
    void makeBundles(Scheduler::Duration delay);
    // `failure`: why some could not be made.
    void bundlesMade(const std::optional<std::string>& failure);
    // Tells those waiting for the reading owed, once it is done.
    void readingDone();

    // What to watch so that no change to the installed apps goes unseen.
    struct Watched {
        bool itself = false; // a change of the path is a change of the apps
        std::vector<std::filesystem::path> awaited{}; // missing folders this path is the nearest ancestor of
        int depth = 0; // below the folder apps are installed in: the shallow ones are watched first
    };
    using Wanted = std::map<std::filesystem::path, Watched>;
    // Watches the paths of `wanted`, the shallow ones first and at most
    // maxWatches, keeping the watches that still follow their path.
    void watch(Wanted wanted);
    void changed(const std::filesystem::path& path);

    FileEvents* m_fileEvents;
    Scheduler* m_scheduler;
    Executor* m_reader;
    Logger m_log;
    std::string m_bundleID;
    DesktopIDSource m_previousDefault;
    std::shared_ptr<Shared> m_shared; // with the readings, which may outlive this object
    Wanted m_wanted; // of the last listing of the folders
    Wanted m_watched;
    std::map<std::filesystem::path, std::unique_ptr<FileEvents::Watch>> m_watches;
    std::size_t m_unwatched = 0; // folders past maxWatches at the last count told of
    Scheduler::Handle m_pendingRefresh;
    Scheduler::Handle m_pendingBundles;
    int m_failedReadings = 0; // one after the other
    int m_failedBundles = 0; // tries to make the bundles, one after the other
    // Changes told of so far, those read through by a whole reading, and
    // those the latest reading began after.
    std::uint64_t m_changes = 0;
    std::uint64_t m_readThrough = 0;
    std::uint64_t m_startedThrough = 0;
    int m_readingsRunning = 0;
    std::vector<std::function<void()>> m_waiting; // for the reading owed
};

} // namespace quarn
