#pragma once

// The user's Trash as the freedesktop Trash specification lays it out: the
// item goes to "files" in $XDG_DATA_HOME/Trash (or the Trash at the top of
// its own file system) with an info file saying where it came from and when,
// so that file managers can put it back. Qt's QFile::moveToTrash does it,
// but for symbolic links: the link itself goes to the user's Trash, also
// one that leads nowhere.

#include "platform/Trash.h"

namespace quarn {

class XdgTrash : public Trash {
public:
    std::optional<std::string> moveToTrash(const std::filesystem::path& item) override;
};

} // namespace quarn
