// The online module's entry point: the services built from the
// implementations linked beside it.

#include "platform/Online.h"
#include "platform/linux/online/QtUrlSession.h"

namespace {

// Each call makes a new session, owned by the caller.
std::unique_ptr<quarn::UrlSession> makeUrlSession()
{
    return std::make_unique<quarn::QtUrlSession>();
}

std::optional<quarn::UpdateVerifier::Failure> checkApp(const std::filesystem::path& bundle,
    const quarn::UpdateFeed& feed, const quarn::UpdateVerifier::Requirement& required)
{
    return quarn::UpdateVerifier::checkApp(bundle, feed, required);
}

std::optional<quarn::UpdateVerifier::Failure> checkHash(const std::filesystem::path& file, std::string_view expected)
{
    return quarn::UpdateVerifier::checkHash(file, expected);
}

} // namespace

// Exported under its plain C name so the loader's dlsym finds it; when the services are linked in
// directly, this is what the weak declaration there resolves to.
extern "C" __attribute__((visibility("default"))) const quarn::Online::Services* quarn_online_services()
{
    // Static, so the pointer stays valid for the whole run; size lets the loader reject a table
    // laid out by another build.
    static const quarn::Online::Services services{
        .size = sizeof(quarn::Online::Services),
        .makeUrlSession = makeUrlSession,
        .extractZip = quarn::Archive::extractZip,
        .writeZip = quarn::Archive::writeZip,
        .checkHash = checkHash,
        .checkApp = checkApp,
    };
    return &services;
}
