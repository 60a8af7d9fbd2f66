#include "core/UpdateVerifier.h"

#include <sys/stat.h>

#if !defined(QUARN_UPDATE_IDENTIFIER) || !defined(QUARN_UPDATE_TEAM) || !defined(QUARN_UPDATE_PUBLIC_KEY)
#error "the build sets the identifier, team and public key that updates must be signed with"
#endif

namespace quarn::UpdateVerifier {

bool isExecutableMode(unsigned mode)
{
    return (mode & S_IXUSR) != 0;
}

bool isSafeLinkTarget(std::string_view linkPath, std::string_view target)
{
    if (target.empty() || target.front() == '/')
        return false;
    std::size_t depth = 0; // folders between the bundle and the link
    for (char c : linkPath)
        if (c == '/')
            ++depth;
    bool climbing = true;
    std::size_t start = 0;
    while (true) {
        const auto slash = target.find('/', start);
        const auto piece
            = target.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (piece.empty() || piece == ".")
            return false;
        if (piece == "..") {
            if (!climbing || depth == 0)
                return false;
            --depth;
        } else {
            climbing = false;
        }
        if (slash == std::string_view::npos)
            return !climbing;
        start = slash + 1;
    }
}

std::string Failure::description() const
{
    switch (kind) {
    case Kind::badSignature:
        return "the new copy isn’t signed by Fennik (" + std::to_string(status) + ")";
    case Kind::wrongBuild:
        return "the new copy is build " + build.value_or("unknown") + ", not the release’s";
    case Kind::unreadable:
        return "the download couldn’t be read";
    case Kind::hashMismatch:
        return "the download doesn’t match the release";
    }
    return {};
}

const Requirement& requirement()
{
    static const Requirement release{QUARN_UPDATE_IDENTIFIER, QUARN_UPDATE_TEAM, QUARN_UPDATE_PUBLIC_KEY};
    return release;
}

} // namespace quarn::UpdateVerifier
