#pragma once

// The moves of an item replacement as the system makes them, except the
// ones a test makes fail.

#include "platform/Files.h"

#include <cerrno>
#include <filesystem>
#include <set>
#include <utility>
#include <vector>

namespace quarn::test {

class FakeMoves : public Files::Moves {
public:
    // What a swap fails with instead of swapping; 0 lets it swap.
    int exchangeError = EINVAL;
    // Renames that fail with `renameError`, by their place in the order
    // asked (0 is the first).
    std::set<std::size_t> failingRenames;
    int renameError = EIO;
    // Every rename asked, failed ones included.
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> renames;

    int exchange(const std::filesystem::path& first, const std::filesystem::path& second) override
    {
        return exchangeError ? exchangeError : Files::systemMoves().exchange(first, second);
    }
    int rename(const std::filesystem::path& from, const std::filesystem::path& to) override
    {
        renames.emplace_back(from, to);
        if (failingRenames.contains(renames.size() - 1))
            return renameError;
        return Files::systemMoves().rename(from, to);
    }
};

} // namespace quarn::test
