#pragma once

// Reading a whole file through the standard library: for code that must load
// no Qt (the open helper shares the bundle reader), and for files under /proc
// and /sys, whose reported size says nothing of what they hold.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace quarn::FileIO {

// The whole file, read to its end; none when it cannot be opened or a read
// fails.
inline std::optional<std::string> readStream(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return content;
}

} // namespace quarn::FileIO
