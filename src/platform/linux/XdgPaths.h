#pragma once

// The freedesktop base directories, read from the environment on each call.
// A relative path in one of the variables is invalid and is ignored, as the
// base directory rules say.

#include <filesystem>
#include <vector>

namespace quarn::XdgPaths {

std::filesystem::path home(); // $HOME
std::filesystem::path dataHome(); // $XDG_DATA_HOME, else ~/.local/share
std::filesystem::path configHome(); // $XDG_CONFIG_HOME, else ~/.config
std::vector<std::filesystem::path> dataDirs(); // $XDG_DATA_DIRS, else /usr/local/share and /usr/share

} // namespace quarn::XdgPaths
