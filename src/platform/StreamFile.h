#pragma once

// Reading a whole file through the standard library: for code that must load
// no Qt (the open helper shares the bundle reader), and for files under /proc
// and /sys, whose reported size says nothing of what they hold.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>

namespace quarn::FileIO {

// The file's first `limit` bytes and one more, so that a caller can tell a
// file over its limit; read in pieces, so a small file costs only its size.
// None when it cannot be opened or a read fails (a process's file under
// /proc fails once the process is gone).
inline std::optional<std::string> readStream(const std::filesystem::path& path, std::size_t limit)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string content;
    char piece[64 * 1024];
    while (content.size() <= limit) {
        const std::size_t wanted = std::min(sizeof piece, limit + 1 - content.size());
        // istream::read turns a failing read into badbit; reading through
        // the buffer directly (istreambuf_iterator) would throw instead.
        in.read(piece, std::streamsize(wanted));
        content.append(piece, std::size_t(in.gcount()));
        if (std::size_t(in.gcount()) < wanted)
            break;
    }
    if (in.bad())
        return std::nullopt;
    return content;
}

// The whole file, read to its end; none when it cannot be opened or a read
// fails.
inline std::optional<std::string> readStream(const std::filesystem::path& path)
{
    return readStream(path, std::numeric_limits<std::size_t>::max() - 1);
}

} // namespace quarn::FileIO
