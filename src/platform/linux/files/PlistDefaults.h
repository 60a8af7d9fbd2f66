#pragma once

// The user defaults of this platform: an XML property list,
// preferences.plist in the program's configuration folder, read once when
// the store is made and replaced as a whole, atomically, on every change.

#include "platform/Executor.h"
#include "platform/Log.h"
#include "platform/ProgramFolders.h"
#include "platform/UserDefaults.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace quarn {

class PlistDefaults : public UserDefaults {
    Q_OBJECT

public:
    // A missing file is made at the first change. Something that cannot be
    // read as a property list with a dictionary at its top is moved aside
    // as "<name>.unreadable-<date>.plist", said so in `log`, and the store
    // starts empty; when it cannot be moved, nothing is ever saved over it.
    // An XML file beyond the bounds of BundleFiles::parsePlist() (but not
    // larger than largestSalvaged) is read an entry at a time instead, the
    // smallest first, as many as those bounds hold (the program's own
    // settings are few and small); it is moved aside all the same, for what
    // was not taken, and what was is saved at once.
    // Entries whose key or text holds a NUL are left out. The file's folder
    // is made, for its owner only, when the file is first written.
    //
    // With `Salvage::later` a file larger than those bounds is not read
    // here: the store starts empty and saves nothing until salvageOn() has
    // read it, so that a start is never held up by it.
    enum class Salvage { atOnce, later };
    explicit PlistDefaults(const std::filesystem::path& path, Log* log = nullptr, Salvage salvage = Salvage::atOnce);
    ~PlistDefaults() override;

    // Reads a file left for later on `executor`'s worker thread and takes
    // its values in on the main thread (UserDefaults::lateLoad()), with
    // whatever the reading says in the log; at once when none was left.
    void salvageOn(Executor& executor);

    const std::filesystem::path& path() const { return m_path; }

    static constexpr const char* fileName = "preferences.plist";
    // A larger file is not read at all.
    static constexpr std::size_t largestSalvaged = std::size_t(64) << 20;
    // The file of the program's folders `folders`.
    static std::filesystem::path filePath(const ProgramFolders& folders);

    // What a reading of the file found (defined where it is read).
    struct Loaded;

protected:
    void save(const Dictionary& values) override;

private:
    // Takes in what was read at the file's place, moving aside what cannot be
    // read whole; the values read.
    Dictionary take(Loaded loaded);

    std::filesystem::path m_path;
    Log* m_log = nullptr;
    bool m_writable = true;
    bool m_salvageLeft = false;
    // Whether this store is still there when a salvage's reading ends.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace quarn
