#pragma once

// What only updates and the diagnostic report need: downloads, the checks of
// a downloaded update, and zip archives. Their libraries (the network, the
// crypto and the archive libraries) take longer to load than routing a link
// does, so they live in a module inside the bundle that the program loads
// the first time one of them is used. A program that links them itself (a
// test, a tool) uses its own.

#include "core/Expected.h"
#include "core/UpdateFeed.h"
#include "core/UpdateVerifier.h"
#include "platform/Archive.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

class UrlSession;

namespace Online {

// The module's services: the implementations behind UrlSession, Archive
// and UpdateVerifier's checks.
struct Services {
    // sizeof(Services) as the module was built: a module of another build is
    // refused rather than called through a table of another shape.
    std::size_t size = sizeof(Services);
    // A new session; on the main thread, once the application object exists.
    std::unique_ptr<UrlSession> (*makeUrlSession)() = nullptr;
    bool (*extractZip)(const std::filesystem::path& archive, const std::filesystem::path& destination) = nullptr;
    bool (*writeZip)(int descriptor, const std::vector<Archive::ZipEntry>& entries, std::int64_t modifiedSeconds)
        = nullptr;
    std::optional<UpdateVerifier::Failure> (*checkHash)(const std::filesystem::path& file, std::string_view expected)
        = nullptr;
    std::optional<UpdateVerifier::Failure> (*checkApp)(const std::filesystem::path& bundle, const UpdateFeed& feed,
        const UpdateVerifier::Requirement& required)
        = nullptr;
};

// The module's name, in the bundle's Contents/PlugIns.
inline constexpr std::string_view moduleName = "quarn-online.so";
// The C function the module exports, which returns its services.
inline constexpr const char* entryPoint = "quarn_online_services";

// The services: those linked into this program, else the module beside the
// running program (in its bundle's Contents/PlugIns), loaded on the first
// call. The error says why they can't be had; a later call tries again.
// Any thread.
Expected<const Services*, std::string> services();

// Loads the module at `file` and asks it for its services. It stays loaded.
Expected<const Services*, std::string> load(const std::filesystem::path& file);

// Where the running program's module is: its bundle's Contents/PlugIns,
// beside Contents/MacOS, which holds the program.
std::filesystem::path moduleFile();

} // namespace Online
} // namespace quarn
