#include "core/Ascii.h"
#include "core/UpdateVerifier.h"

// The checks that hash and verify signatures. They need the crypto library,
// which the program loads only when it updates, so
// they are built apart from the rest of the core.

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <openssl/evp.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quarn::UpdateVerifier {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t readSize = 1 << 20;
constexpr std::size_t largestSignatureFile = 64 << 20;
constexpr std::size_t largestInfoPlist = 16 << 20;

struct DigestContext {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
};

std::string hex(const unsigned char* bytes, std::size_t count)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0xf];
    }
    return text;
}

// Exactly `count` bytes in hexadecimal, in lower case only when `lowerOnly`.
std::optional<std::vector<unsigned char>> fromHex(std::string_view text, std::size_t count, bool lowerOnly)
{
    if (text.size() != count * 2)
        return std::nullopt;
    std::vector<unsigned char> bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        const char high = text[2 * i];
        const char low = text[2 * i + 1];
        if (lowerOnly && ((high >= 'A' && high <= 'F') || (low >= 'A' && low <= 'F')))
            return std::nullopt;
        const int h = Ascii::hexValue(high);
        const int l = Ascii::hexValue(low);
        if (h < 0 || l < 0)
            return std::nullopt;
        bytes[i] = static_cast<unsigned char>(h * 16 + l);
    }
    return bytes;
}

// SHA-256 of what can be read from an open descriptor. A failed read ends
// the digest, as end of file does, unless `strict` asks for none then.
std::optional<std::string> digest(int descriptor, bool strict)
{
    DigestContext digest;
    if (!digest.context || EVP_DigestInit_ex(digest.context.get(), EVP_sha256(), nullptr) != 1)
        return std::nullopt;
    std::vector<unsigned char> buffer(readSize);
    while (true) {
        const ssize_t count = ::read(descriptor, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && strict)
            return std::nullopt;
        if (count <= 0)
            break;
        if (EVP_DigestUpdate(digest.context.get(), buffer.data(), std::size_t(count)) != 1)
            return std::nullopt;
    }
    unsigned char result[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(digest.context.get(), result, &length) != 1)
        return std::nullopt;
    return hex(result, length);
}

std::string digestOfText(std::string_view text)
{
    unsigned char result[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), result, &length, EVP_sha256(), nullptr);
    return hex(result, length);
}

class Descriptor {
public:
    explicit Descriptor(int descriptor)
        : m_descriptor(descriptor)
    {
    }
    ~Descriptor()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_descriptor; }

private:
    int m_descriptor;
};

// Opens a plain file without following a link in its last component.
int openPlainFile(const fs::path& path)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (descriptor < 0)
        return -1;
    struct stat status { };
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

bool isRealFolder(const fs::path& path)
{
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::directory;
}

// --- The manifest ---

enum class ItemKind { folder, file, link };

struct Listed {
    ItemKind kind;
    std::string digest; // of a file's content or a link's target text; empty for a folder
    bool executable = false; // a file its owner may run
};

struct Manifest {
    std::string identifier;
    std::string team;
    std::map<std::string, Listed> items;
};

// A relative path of the bundle as the manifest writes it: components
// joined by "/", none empty, "." or "..", and no line feed.
bool isCleanPath(std::string_view path)
{
    if (path.empty() || path.find('\n') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    while (true) {
        const auto slash = path.find('/', start);
        const auto piece = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (piece.empty() || piece == "." || piece == "..")
            return false;
        if (slash == std::string_view::npos)
            return true;
        start = slash + 1;
    }
}

bool isLowerHex(std::string_view text)
{
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

std::optional<Manifest> parseManifest(std::string_view text)
{
    Manifest manifest;
    std::size_t number = 0;
    std::string previous;
    while (!text.empty()) {
        const auto end = text.find('\n');
        if (end == std::string_view::npos)
            return std::nullopt;
        const auto line = text.substr(0, end);
        text.remove_prefix(end + 1);
        switch (number++) {
        case 0:
            if (line != manifestFormatLine)
                return std::nullopt;
            continue;
        case 1:
            if (!line.starts_with("identifier ") || line.size() == 11)
                return std::nullopt;
            manifest.identifier = line.substr(11);
            continue;
        case 2:
            if (!line.starts_with("team ") || line.size() == 5)
                return std::nullopt;
            manifest.team = line.substr(5);
            continue;
        default:
            break;
        }
        Listed item;
        std::string_view path;
        if (line.starts_with("dir ")) {
            item.kind = ItemKind::folder;
            path = line.substr(4);
        } else if (line.starts_with("file ") || line.starts_with("exec ") || line.starts_with("link ")) {
            item.kind = line.starts_with("link ") ? ItemKind::link : ItemKind::file;
            item.executable = line.starts_with("exec ");
            if (line.size() < 5 + 64 + 1 || line[5 + 64] != ' ' || !isLowerHex(line.substr(5, 64)))
                return std::nullopt;
            item.digest = line.substr(5, 64);
            path = line.substr(5 + 64 + 1);
        } else {
            return std::nullopt;
        }
        // Paths come in strictly rising byte order: each once, in one order.
        if (!isCleanPath(path) || (!previous.empty() && std::string_view(previous) >= path))
            return std::nullopt;
        if (path == signatureFolder || path.starts_with(std::string(signatureFolder) + "/"))
            return std::nullopt;
        previous = path;
        manifest.items.emplace(std::string(path), std::move(item));
    }
    if (number < 3)
        return std::nullopt;
    return manifest;
}

// --- The bundle on disk ---

struct Found {
    ItemKind kind;
    fs::path path;
};

// Lists every item below `folder` without following links. False when a
// folder can't be listed or an item is neither folder, file nor link.
bool collect(const fs::path& folder, const std::string& prefix, std::map<std::string, Found>& found)
{
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const fs::path& path = entry->path();
        const std::string name = path.filename().string();
        const std::string relative = prefix.empty() ? name : prefix + "/" + name;
        const auto type = entry->symlink_status(error).type();
        if (error)
            return false;
        switch (type) {
        case fs::file_type::directory:
            found.emplace(relative, Found{ItemKind::folder, path});
            if (!collect(path, relative, found))
                return false;
            break;
        case fs::file_type::regular:
            found.emplace(relative, Found{ItemKind::file, path});
            break;
        case fs::file_type::symlink:
            found.emplace(relative, Found{ItemKind::link, path});
            break;
        default:
            return false;
        }
    }
    return !error;
}

std::optional<std::string> readSignatureFile(const fs::path& bundle)
{
    if (!isRealFolder(bundle / "Contents") || !isRealFolder(bundle / signatureFolder))
        return std::nullopt;
    Descriptor file(openPlainFile(bundle / signatureFile));
    if (file.get() < 0)
        return std::nullopt;
    std::string content;
    char buffer[65536];
    while (true) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            return content;
        content.append(buffer, std::size_t(count));
        if (content.size() > largestSignatureFile)
            return std::nullopt;
    }
}

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

Key publicKey(std::string_view text)
{
    const auto raw = fromHex(text, 32, false);
    if (!raw)
        return Key(nullptr, &EVP_PKEY_free);
    return Key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw->data(), raw->size()), &EVP_PKEY_free);
}

bool verifies(EVP_PKEY* key, std::string_view message, const std::vector<unsigned char>& signature)
{
    DigestContext verify;
    if (!verify.context || EVP_DigestVerifyInit(verify.context.get(), nullptr, nullptr, nullptr, key) != 1)
        return false;
    return EVP_DigestVerify(verify.context.get(), signature.data(), signature.size(),
               reinterpret_cast<const unsigned char*>(message.data()), message.size())
        == 1;
}

std::optional<std::int32_t> compare(const Manifest& manifest, const std::map<std::string, Found>& found)
{
    auto listed = manifest.items.begin();
    auto present = found.begin();
    while (listed != manifest.items.end() || present != found.end()) {
        if (present == found.end() || (listed != manifest.items.end() && listed->first < present->first))
            return Status::fileMissing;
        if (listed == manifest.items.end() || present->first < listed->first)
            return Status::fileExtra;
        const Listed& item = listed->second;
        const Found& onDisk = present->second;
        if (item.kind != onDisk.kind)
            return Status::fileChanged;
        if (onDisk.kind == ItemKind::file) {
            Descriptor file(openPlainFile(onDisk.path));
            struct stat status { };
            if (file.get() < 0 || ::fstat(file.get(), &status) != 0)
                return Status::fileChanged;
            if (isExecutableMode(status.st_mode) != item.executable)
                return Status::fileChanged;
            const auto content = digest(file.get(), true);
            if (!content || *content != item.digest)
                return Status::fileChanged;
        } else if (onDisk.kind == ItemKind::link) {
            std::error_code error;
            const std::string target = fs::read_symlink(onDisk.path, error).string();
            if (error)
                return Status::fileChanged;
            if (!isSafeLinkTarget(present->first, target))
                return Status::unsafeLink;
            if (digestOfText(target) != item.digest)
                return Status::fileChanged;
        }
        ++listed;
        ++present;
    }
    return std::nullopt;
}

// A text value of the bundle's Contents/Info.plist; none when the file
// can't be read or parsed, isn't a dictionary, or the key holds no text.
std::optional<std::string> infoText(const fs::path& bundle, const char* key)
{
    std::ifstream in(bundle / "Contents" / "Info.plist", std::ios::binary);
    std::string bytes;
    if (in) {
        in.seekg(0, std::ios::end);
        const auto size = std::streamoff(in.tellg());
        in.seekg(0);
        if (size > 0 && std::size_t(size) <= largestInfoPlist) {
            bytes.resize(std::size_t(size));
            if (!in.read(bytes.data(), size))
                bytes.clear();
        }
    }
    if (bytes.empty())
        return std::nullopt;
    std::optional<std::string> found;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), std::uint32_t(bytes.size()), &root);
    if (root && plist_get_node_type(root) == PLIST_DICT) {
        const plist_t value = plist_dict_get_item(root, key);
        if (value && plist_get_node_type(value) == PLIST_STRING) {
            std::uint64_t length = 0;
            const char* text = plist_get_string_ptr(value, &length);
            if (text)
                found = std::string(text, std::size_t(length));
        }
    }
    if (root)
        plist_free(root);
    return found;
}

} // namespace

Expected<std::string, Failure> sha256(const fs::path& file)
{
    const Descriptor handle(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (handle.get() < 0)
        return unexpected(Failure::unreadable());
    auto result = digest(handle.get(), false);
    if (!result)
        return unexpected(Failure::unreadable());
    return *result;
}

std::optional<Failure> checkHash(const fs::path& file, std::string_view expected)
{
    const auto actual = sha256(file);
    if (!actual)
        return actual.error();
    std::string wanted(expected);
    for (char& c : wanted)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    if (*actual != wanted)
        return Failure::hashMismatch();
    return std::nullopt;
}

std::optional<Failure> checkSignature(const fs::path& bundle, const Requirement& required)
{
    if (!isRealFolder(bundle))
        return Failure::badSignature(Status::bundleNotFound);
    // An unusable requirement is reported as such whatever the bundle holds.
    const auto key = publicKey(required.publicKey);
    if (!key)
        return Failure::badSignature(Status::requirementInvalid);
    const auto content = readSignatureFile(bundle);
    if (!content)
        return Failure::badSignature(Status::notSigned);

    // The last line is the signature; everything before it is what was signed.
    const std::string_view text = *content;
    if (text.size() < 2 || text.back() != '\n')
        return Failure::badSignature(Status::manifestMalformed);
    const auto lastBreak = text.rfind('\n', text.size() - 2);
    if (lastBreak == std::string_view::npos)
        return Failure::badSignature(Status::manifestMalformed);
    const auto signed_ = text.substr(0, lastBreak + 1);
    const auto last = text.substr(lastBreak + 1, text.size() - lastBreak - 2);
    if (!last.starts_with("signature "))
        return Failure::badSignature(Status::manifestMalformed);
    const auto signature = fromHex(last.substr(10), 64, true);
    if (!signature)
        return Failure::badSignature(Status::manifestMalformed);

    if (!verifies(key.get(), signed_, *signature))
        return Failure::badSignature(Status::signatureInvalid);

    const auto manifest = parseManifest(signed_);
    if (!manifest)
        return Failure::badSignature(Status::manifestMalformed);
    if (manifest->identifier != required.identifier || manifest->team != required.team)
        return Failure::badSignature(Status::requirementFailed);

    std::map<std::string, Found> found;
    if (!collect(bundle, "", found))
        return Failure::badSignature(Status::unsupportedItem);
    // The signature's own folder and file are not part of what is signed;
    // anything else in that folder is.
    const auto folder = found.find(std::string(signatureFolder));
    if (folder == found.end() || folder->second.kind != ItemKind::folder)
        return Failure::badSignature(Status::notSigned);
    found.erase(folder);
    found.erase(std::string(signatureFile));
    if (const auto status = compare(*manifest, found))
        return Failure::badSignature(*status);
    // What is signed must also be able to start: the executable its
    // Info.plist names is a file signed as one its owner may run.
    const auto executable = mainExecutable(bundle);
    const auto listed = executable ? manifest->items.find(*executable) : manifest->items.end();
    if (listed == manifest->items.end() || listed->second.kind != ItemKind::file || !listed->second.executable)
        return Failure::badSignature(Status::mainExecutableUnusable);
    return std::nullopt;
}

std::optional<std::string> mainExecutable(const fs::path& bundle)
{
    const auto name = infoText(bundle, "CFBundleExecutable");
    if (!name || !isCleanPath(*name) || name->find('/') != std::string::npos || name->find('\0') != std::string::npos)
        return std::nullopt;
    return "Contents/MacOS/" + *name;
}

std::optional<Failure> checkBuild(const fs::path& bundle, std::int64_t expected)
{
    auto found = infoText(bundle, "CFBundleVersion");
    if (found == std::to_string(expected))
        return std::nullopt;
    return Failure::wrongBuild(std::move(found));
}

std::optional<Failure> checkApp(const fs::path& bundle, const UpdateFeed& feed, const Requirement& required)
{
    if (auto failure = checkSignature(bundle, required))
        return failure;
    return checkBuild(bundle, feed.build);
}

} // namespace quarn::UpdateVerifier
