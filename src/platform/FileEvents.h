#pragma once

// Change notices for one file or folder, delivered on the main thread, so
// that the program can follow what other programs do to the files it owns.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quarn {

class FileEvents {
public:
    // What happened to the watched object. A folder is written when an entry
    // is added to it, removed from it or renamed in it.
    enum Event : unsigned {
        written = 1u << 0,
        extended = 1u << 1, // a file grew
        deleted = 1u << 2, // unlinked, or replaced by another file renamed over its name
        renamed = 1u << 3, // moved or renamed; the watch goes on following it
        // Of a folder: an entry was written to in place, or its mode, owner
        // or times changed. Heard through the folder, so also of an entry
        // that cannot be watched itself (one its user may not read).
        entryChanged = 1u << 4,
    };
    using Events = unsigned;

    // One watch on one file-system object. It follows the object, not the
    // path: once the object is deleted or replaced, the watch ends after
    // reporting that, and whoever wants the new object at the path opens a
    // new watch. Destroying the watch cancels it.
    class Watch {
    public:
        virtual ~Watch() = default;
        // No events are delivered after this, not even those already waiting.
        virtual void cancel() = 0;
        // False once cancelled or once the object is gone.
        virtual bool isActive() const = 0;
    };

    using Handler = std::function<void(Events)>;

    // The names of the entries of a watched folder that were added, removed
    // or renamed (both names of a rename inside it), or changed, each once.
    // Empty when the system lost track of what happened, so that any entry
    // may have changed.
    using Entries = std::vector<std::string>;
    using FolderHandler = std::function<void(Events, const Entries& entries)>;

    virtual ~FileEvents() = default;

    // Watches the file or folder at `path` for `events`. `handler` runs on
    // the main thread with the events that happened since it last ran (a
    // burst may come as one call); it may cancel or destroy any watch,
    // its own included. None when the path cannot be watched (it does not
    // exist, or the system has no room for another watch).
    virtual std::unique_ptr<Watch> watch(const std::filesystem::path& path, Events events, Handler handler) = 0;

    // Watches the folder at `path` as watch() does, and tells its handler
    // which entries a `written` concerns, so that a watcher of one file can
    // leave the other files of its folder alone. None when `path` is not a
    // folder.
    virtual std::unique_ptr<Watch> watchFolder(const std::filesystem::path& path, Events events, FolderHandler handler)
        = 0;
};

} // namespace quarn
