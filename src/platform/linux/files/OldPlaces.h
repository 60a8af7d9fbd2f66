#pragma once

// Earlier versions kept the program's files in the home folder's Library:
// rules.json, counts.json, the journal and the links waiting in
// "Library/Application Support/Quarn" ("Quarn Debug" for the debug build),
// the preferences in "Library/Preferences/<bundle id>.plist", and the
// browser from before in "app.quarn.Quarn" of the configuration home.
// moveOver() takes whatever of that a home still has to the program's
// folders, once at start, before anything reads them.

#include "platform/Log.h"
#include "platform/ProgramFolders.h"

#include <filesystem>
#include <string_view>

namespace quarn::OldPlaces {

// Moves the old files of the build `bundleID` from `home` and `configHome`
// to `folders` (rules.json and anything the user put beside it to
// `folders.config`; counts, the journal and the links waiting to
// `folders.state`; the preferences to "preferences.plist" in
// `folders.config`), and the browser from before to the "quarn" folder of
// `configHome`, which every build shares. Each step is said in `log`.
//
// Nothing is lost: a file whose new place is taken already stays where it
// was. A link keeps leading where it led. When the old program folder
// itself is a link (the user keeps it elsewhere), the new rules.json links
// to the rules.json there, and only the program's own state moves out. An
// old folder is removed once it is empty, and Library and its two folders
// only when they are emptied by this move, that is when they held the
// program's files and nothing else. A home without the old places is left
// as it is: nothing is made.
//
// A move cut short (the program killed) is finished at the next start: while
// it is under way a record in `folders.state` says so and names each item
// copied whole to another file system before it takes its new place, and
// the next start removes what is left of the old copy, as far as it is the
// same as the new one, and then the old folders as they empty.
void moveOver(std::string_view bundleID, const std::filesystem::path& home, const std::filesystem::path& configHome,
    const ProgramFolders& folders, Log* log);

} // namespace quarn::OldPlaces
