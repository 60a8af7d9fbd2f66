#pragma once

// The freedesktop base directories, read from the environment on each call.
// A relative path in one of the variables is invalid and is ignored, as the
// base directory rules say.

#include <filesystem>
#include <string>
#include <vector>

namespace quarn::XdgPaths {

std::filesystem::path home(); // $HOME, else the home folder of the user's account
std::filesystem::path dataHome(); // $XDG_DATA_HOME, else ~/.local/share
std::filesystem::path configHome(); // $XDG_CONFIG_HOME, else ~/.config
std::filesystem::path stateHome(); // $XDG_STATE_HOME, else ~/.local/state
std::filesystem::path cacheHome(); // $XDG_CACHE_HOME, else ~/.cache
std::vector<std::filesystem::path> dataDirs(); // $XDG_DATA_DIRS, else /usr/local/share and /usr/share
std::vector<std::filesystem::path> configDirs(); // $XDG_CONFIG_DIRS, else /etc/xdg

// The names the current desktop is known by ($XDG_CURRENT_DESKTOP), in
// order and lower-cased (ASCII); a name holding "/" is left out, as it
// cannot be part of a file name.
std::vector<std::string> currentDesktops();

} // namespace quarn::XdgPaths
