#pragma once

// Ordering of names for people: the user's locale's collation, letters
// compared without regard to case or width, runs of digits by their numeric
// value ("Profile 9" before "Profile 10").

#include <memory>
#include <string_view>

namespace quarn::Collation {

// A comparison that holds its collators, for sorting many names at once.
// Each instance follows the locale that is current when it is made; copies
// share its collators, so use an instance and its copies from one thread.
class LocalizedStandard {
public:
    LocalizedStandard();

    // Negative when `a` goes first, positive when `b` does, 0 only for texts
    // that are the same. Names that differ only in letter case or width are
    // still told apart, after everything else is equal, so that a sort never
    // depends on where the names started.
    int compare(std::string_view a, std::string_view b) const;

    bool operator()(std::string_view a, std::string_view b) const { return compare(a, b) < 0; }

private:
    struct Collators;
    std::shared_ptr<const Collators> m_collators;
};

} // namespace quarn::Collation
