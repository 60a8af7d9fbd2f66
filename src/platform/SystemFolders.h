#pragma once

// The folders of this machine that the program installs into.

#include <filesystem>

namespace quarn::SystemFolders {

// Where the system's folders lie: "/" on a real machine, a throwaway
// machine's root ($QUARN_SYSTEM_ROOT) in tests. Read on every call.
std::filesystem::path root();

// The Applications folder for every user: "Applications" in root().
std::filesystem::path applications();

} // namespace quarn::SystemFolders
