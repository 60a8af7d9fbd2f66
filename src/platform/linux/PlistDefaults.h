#pragma once

// The user defaults of this platform: an XML property list in
// ~/Library/Preferences named after the bundle identifier, read once when
// the store is made and replaced as a whole, atomically, on every change.

#include "platform/UserDefaults.h"

#include <filesystem>
#include <string>

namespace quarn {

class PlistDefaults : public UserDefaults {
    Q_OBJECT

public:
    // A file that cannot be read as a property list with a dictionary at its
    // top, or lies beyond the bounds of BundleFiles::parsePlist(), counts as
    // empty; it stays as it is until the first change. Entries whose key or
    // text holds a NUL are left out.
    PlistDefaults(const std::string& bundleID, const std::filesystem::path& home);

    const std::filesystem::path& path() const { return m_path; }

    static std::filesystem::path filePath(const std::string& bundleID, const std::filesystem::path& home);

protected:
    void save(const Dictionary& values) override;

private:
    std::filesystem::path m_path;
};

} // namespace quarn
