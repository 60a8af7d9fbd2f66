#pragma once

// Checks a downloaded update before it may replace the running program: the
// archive must have the digest the trusted feed announced, the application
// unpacked from it must carry the maker's signature for this program, and
// its build must be the feed's.
//
// The signature is a file inside the bundle, Contents/_CodeSignature/signature:
// a manifest naming the identifier, the team and every folder, file and link
// of the bundle with the SHA-256 of its content (and for a file, whether its
// owner may run it), and an Ed25519 signature over the manifest.
// tools/sign-bundle writes it.

#include "core/Expected.h"
#include "core/UpdateFeed.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quarn::UpdateVerifier {

// Why a download was refused. Each text is lower case without a final stop,
// to follow the caller's prefix ("Couldn’t update to 1.4.2: ").
struct Failure {
    enum class Kind { badSignature, wrongBuild, unreadable, hashMismatch };

    Kind kind = Kind::unreadable;
    std::int32_t status = 0; // badSignature: one of the `Status` values
    std::optional<std::string> build; // wrongBuild: the build text found, if any

    bool operator==(const Failure&) const = default;

    static Failure badSignature(std::int32_t status) { return {Kind::badSignature, status, std::nullopt}; }
    static Failure wrongBuild(std::optional<std::string> found) { return {Kind::wrongBuild, 0, std::move(found)}; }
    static Failure unreadable() { return {Kind::unreadable, 0, std::nullopt}; }
    static Failure hashMismatch() { return {Kind::hashMismatch, 0, std::nullopt}; }

    std::string description() const;
};

// The status of a `badSignature` failure: what was wrong with the bundle's
// signature. Negative, one for each reason, in the numbering code-signing
// checks commonly use.
namespace Status {
// Nothing at the bundle's path, or something that isn't a real folder (a
// link there is not followed).
inline constexpr std::int32_t bundleNotFound = -67068;
// No signature file, or one that isn't a plain file inside real folders.
inline constexpr std::int32_t notSigned = -67062;
// The signature doesn't verify with the maker's key: made with another key,
// or the manifest was changed after signing.
inline constexpr std::int32_t signatureInvalid = -67061;
// The signature file isn't in the manifest format.
inline constexpr std::int32_t manifestMalformed = -67049;
// The requirement's public key isn't a usable Ed25519 key.
inline constexpr std::int32_t requirementInvalid = -67052;
// The manifest names another identifier or team than the requirement.
inline constexpr std::int32_t requirementFailed = -67050;
// A listed item is not in the bundle.
inline constexpr std::int32_t fileMissing = -67054;
// A listed item's content, kind, link target or whether it may be run differs.
inline constexpr std::int32_t fileChanged = -67055;
// The bundle holds an item the manifest doesn't list.
inline constexpr std::int32_t fileExtra = -67057;
// A link that is absolute or may lead out of the bundle.
inline constexpr std::int32_t unsafeLink = -67003;
// An item that is neither folder, file nor link, or a folder that can't be listed.
inline constexpr std::int32_t unsupportedItem = -67028;
// The bundle can't start: its Info.plist names no executable, or the one it
// names in Contents/MacOS is not a file signed as one its owner may run.
inline constexpr std::int32_t mainExecutableUnusable = -67010;
} // namespace Status

// The signature's format, which tools/sign-bundle writes with these too: the
// file and its folder inside the bundle (neither is listed in the manifest),
// and the manifest's first line.
inline constexpr std::string_view signatureFolder = "Contents/_CodeSignature";
inline constexpr std::string_view signatureFile = "Contents/_CodeSignature/signature";
inline constexpr std::string_view manifestFormatLine = "quarn-bundle-signature 2";

// Whether the link at `linkPath` (relative to the bundle) may point at
// `target`: only within the bundle, as a relative target of some ".." (no
// more than the link's own depth allows) followed by plain names. As every
// link obeys this, following any chain of them from inside the bundle stays
// inside it.
bool isSafeLinkTarget(std::string_view linkPath, std::string_view target);

// Whether the manifest lists a file as one to run (an "exec" line rather
// than "file"): its owner may execute it.
bool isExecutableMode(unsigned mode);

// The path, relative to the bundle, of the executable that its
// Contents/Info.plist names (CFBundleExecutable, a plain name inside
// Contents/MacOS); none when it names none.
std::optional<std::string> mainExecutable(const std::filesystem::path& bundle);

// What a bundle's signature must show: the maker's public key (the raw
// Ed25519 key as 64 hexadecimal digits), the release's bundle identifier and
// the maker's team.
struct Requirement {
    std::string identifier;
    std::string team;
    std::string publicKey;

    bool operator==(const Requirement&) const = default;
};

// The requirement of the release, from the build settings.
const Requirement& requirement();

// The SHA-256 of the file's content as 64 lower-case hexadecimal digits;
// `unreadable` when the file can't be opened.
Expected<std::string, Failure> sha256(const std::filesystem::path& file);

// Each check gives none when it passes, else the first failure found.

// The file's digest equals `expected` (in either letter case).
[[nodiscard]] std::optional<Failure> checkHash(const std::filesystem::path& file, std::string_view expected);

// The bundle's signature verifies with the requirement's key, names its
// identifier and team, and the bundle holds exactly the listed items with
// their digests and, for files, whether they may be run; and its executable
// is listed as one to run. Links are never followed.
[[nodiscard]] std::optional<Failure> checkSignature(const std::filesystem::path& bundle, const Requirement& required);

// The bundle's CFBundleVersion in Contents/Info.plist is the text of
// `expected` ("042" is not 42).
[[nodiscard]] std::optional<Failure> checkBuild(const std::filesystem::path& bundle, std::int64_t expected);

// The signature against `required`, then the build against the feed's.
[[nodiscard]] std::optional<Failure> checkApp(
    const std::filesystem::path& bundle, const UpdateFeed& feed, const Requirement& required = requirement());

} // namespace quarn::UpdateVerifier
