#pragma once

// Where the program keeps its own files: a folder of its own in each of the
// user's base directories, named "quarn", or "quarn-debug" for the debug
// build, so that the two never share rules, counts or settings.

#include <filesystem>
#include <string>
#include <string_view>

namespace quarn {

struct ProgramFolders {
    std::filesystem::path config; // what the user keeps: rules.json, the preferences
    std::filesystem::path state; // what the program keeps for itself: counts, the journal, links waiting
    std::filesystem::path cache; // what can go at any time: downloads

    bool operator==(const ProgramFolders&) const = default;

    // "quarn", or "quarn-debug" for exactly the debug build's identifier.
    static std::string name(std::string_view bundleID);

    // The folders of the build with this identifier in the configuration,
    // state and cache homes ($XDG_CONFIG_HOME, $XDG_STATE_HOME,
    // $XDG_CACHE_HOME when absolute, else ~/.config, ~/.local/state,
    // ~/.cache). Read from the environment on every call; touches no file.
    static ProgramFolders of(std::string_view bundleID);

    // The user's home folder ($HOME, else the account's).
    static std::filesystem::path home();

    // `path` as people write it: "~" for `home` where it lies inside.
    static std::string shown(const std::filesystem::path& path, const std::filesystem::path& home);
};

} // namespace quarn
