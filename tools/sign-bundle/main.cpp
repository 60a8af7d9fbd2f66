// sign-bundle: writes Contents/_CodeSignature/signature into an application
// bundle, the signature the program checks before it installs an update.
//
//   sign-bundle --new-key KEY
//       Writes a new Ed25519 private key to the file KEY (PEM, readable by
//       its owner only; an existing file is never replaced) and prints the
//       public key as 64 hexadecimal digits, the value of the build setting
//       QUARN_UPDATE_PUBLIC_KEY.
//   sign-bundle --key KEY --identifier ID --team TEAM BUNDLE
//       Signs BUNDLE with the private key in KEY for the bundle identifier ID
//       and the team TEAM.
//
// The signature file is a manifest followed by a signature line:
//
//   quarn-bundle-signature 2
//   identifier <bundle identifier>
//   team <team>
//   dir <path>                   one line per item, paths relative to the
//   file <sha256 of content> <path>    bundle, in rising byte order
//   exec <sha256 of content> <path>    (exec: a file its owner may run)
//   link <sha256 of target> <path>
//   signature <Ed25519 signature over every byte above, 128 hex digits>
//
// Every line ends with a line feed. The signature file and its folder are
// not listed. Links must stay inside the bundle (relative, leading ".." only,
// no deeper than the link itself), and only folders, plain files and links
// may be in it.

#include "core/UpdateVerifier.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using quarn::UpdateVerifier::isExecutableMode;
using quarn::UpdateVerifier::isSafeLinkTarget;
using quarn::UpdateVerifier::manifestFormatLine;
using quarn::UpdateVerifier::signatureFile;
using quarn::UpdateVerifier::signatureFolder;

struct Error {
    std::string message;
};

std::string hex(const unsigned char* bytes, std::size_t count)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0xf];
    }
    return text;
}

using Context = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

std::string digestOfText(const std::string& text)
{
    unsigned char result[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), result, &length, EVP_sha256(), nullptr) != 1)
        throw Error{"cannot compute a digest"};
    return hex(result, length);
}

// The manifest line of a plain file: its digest, and whether it may be run,
// read through one descriptor.
std::string fileLine(const fs::path& path, const std::string& relative)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (descriptor < 0)
        throw Error{"cannot read " + path.string() + ": " + std::strerror(errno)};
    struct stat status { };
    bool good = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    Context context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    good = good && context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1;
    std::vector<unsigned char> buffer(1 << 20);
    while (good) {
        const ssize_t count = ::read(descriptor, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            good = count == 0;
            break;
        }
        good = EVP_DigestUpdate(context.get(), buffer.data(), std::size_t(count)) == 1;
    }
    ::close(descriptor);
    unsigned char result[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!good || EVP_DigestFinal_ex(context.get(), result, &length) != 1)
        throw Error{"cannot read " + path.string()};
    return (isExecutableMode(status.st_mode) ? "exec " : "file ") + hex(result, length) + " " + relative;
}

struct Item {
    std::string path;
    std::string line;
};

void collect(const fs::path& folder, const std::string& prefix, std::vector<Item>& items)
{
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const fs::path& path = entry->path();
        const std::string name = path.filename().string();
        const std::string relative = prefix.empty() ? name : prefix + "/" + name;
        if (name.find('\n') != std::string::npos)
            throw Error{"a name holds a line feed: " + path.string()};
        const auto type = entry->symlink_status(error).type();
        if (error)
            break;
        switch (type) {
        case fs::file_type::directory:
            // The signature's own folder holds nothing but the signature
            // (checked before), and neither is listed.
            if (relative == signatureFolder)
                break;
            items.push_back({relative, "dir " + relative});
            collect(path, relative, items);
            break;
        case fs::file_type::regular:
            items.push_back({relative, fileLine(path, relative)});
            break;
        case fs::file_type::symlink: {
            const std::string target = fs::read_symlink(path, error).string();
            if (error)
                break;
            if (!isSafeLinkTarget(relative, target))
                throw Error{"a link may lead out of the bundle: " + relative + " -> " + target};
            items.push_back({relative, "link " + digestOfText(target) + " " + relative});
            break;
        }
        default:
            throw Error{"neither folder, file nor link: " + path.string()};
        }
    }
    if (error)
        throw Error{"cannot list " + folder.string() + ": " + error.message()};
}

Key readPrivateKey(const fs::path& path)
{
    std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        throw Error{"cannot open the key " + path.string() + ": " + std::strerror(errno)};
    Key key(PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        throw Error{"not an Ed25519 private key: " + path.string()};
    return key;
}

std::string publicKeyHex(EVP_PKEY* key)
{
    unsigned char raw[32];
    std::size_t length = sizeof raw;
    if (EVP_PKEY_get_raw_public_key(key, raw, &length) != 1 || length != sizeof raw)
        throw Error{"cannot read the public key"};
    return hex(raw, length);
}

int newKey(const fs::path& path)
{
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
        EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), &EVP_PKEY_CTX_free);
    EVP_PKEY* made = nullptr;
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1 || EVP_PKEY_keygen(context.get(), &made) != 1)
        throw Error{"cannot make a key"};
    Key key(made, &EVP_PKEY_free);
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0)
        throw Error{"cannot create " + path.string() + ": " + std::strerror(errno)};
    FILE* file = ::fdopen(descriptor, "wb");
    if (!file) {
        ::close(descriptor);
        throw Error{"cannot write " + path.string()};
    }
    const bool written = PEM_write_PrivateKey(file, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
    if (std::fclose(file) != 0 || !written)
        throw Error{"cannot write " + path.string()};
    std::cout << publicKeyHex(key.get()) << '\n';
    return 0;
}

bool isField(const std::string& text)
{
    return !text.empty() && text.find('\n') == std::string::npos;
}

int sign(const fs::path& keyPath, const std::string& identifier, const std::string& team, const fs::path& bundle)
{
    if (!isField(identifier) || !isField(team))
        throw Error{"the identifier and the team must be one line of text each"};
    std::error_code error;
    if (fs::symlink_status(bundle, error).type() != fs::file_type::directory
        || fs::symlink_status(bundle / "Contents", error).type() != fs::file_type::directory)
        throw Error{"not a bundle folder with Contents: " + bundle.string()};
    const auto key = readPrivateKey(keyPath);

    const fs::path folder = bundle / signatureFolder;
    const fs::path temporary = folder / ".signature.new";
    const auto folderType = fs::symlink_status(folder, error).type();
    if (folderType == fs::file_type::directory) {
        fs::remove(temporary, error);
        for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
            if (entry->path().filename() != "signature")
                throw Error{"the signature folder holds something else: " + entry->path().string()};
        if (error)
            throw Error{"cannot list " + folder.string() + ": " + error.message()};
    } else if (folderType != fs::file_type::not_found) {
        throw Error{"the signature folder is not a folder: " + folder.string()};
    }

    std::vector<Item> items;
    collect(bundle, "", items);
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.path < b.path; });
    std::string manifest = std::string(manifestFormatLine) + "\nidentifier " + identifier + "\nteam " + team + "\n";
    for (const auto& item : items)
        manifest += item.line + "\n";

    Context context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned char signature[64];
    std::size_t length = sizeof signature;
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1
        || EVP_DigestSign(context.get(), signature, &length, reinterpret_cast<const unsigned char*>(manifest.data()),
               manifest.size())
            != 1)
        throw Error{"cannot sign"};
    const std::string content = manifest + "signature " + hex(signature, length) + "\n";

    fs::create_directory(folder, error);
    if (error)
        throw Error{"cannot create " + folder.string() + ": " + error.message()};
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (descriptor < 0)
        throw Error{"cannot write " + temporary.string() + ": " + std::strerror(errno)};
    const bool written = ::write(descriptor, content.data(), content.size()) == ssize_t(content.size());
    if (::close(descriptor) != 0 || !written) {
        fs::remove(temporary, error);
        throw Error{"cannot write " + temporary.string()};
    }
    fs::rename(temporary, bundle / signatureFile, error);
    if (error)
        throw Error{"cannot write the signature: " + error.message()};
    return 0;
}

int usage()
{
    std::cerr << "usage: sign-bundle --new-key KEY\n"
                 "       sign-bundle --key KEY --identifier ID --team TEAM BUNDLE\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    try {
        if (arguments.size() == 2 && arguments[0] == "--new-key")
            return newKey(arguments[1]);
        std::optional<std::string> key, identifier, team, bundle;
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            const auto& argument = arguments[i];
            const bool hasValue = i + 1 < arguments.size();
            if (argument == "--key" && hasValue)
                key = arguments[++i];
            else if (argument == "--identifier" && hasValue)
                identifier = arguments[++i];
            else if (argument == "--team" && hasValue)
                team = arguments[++i];
            else if (!argument.starts_with("--") && !bundle)
                bundle = argument;
            else
                return usage();
        }
        if (!key || !identifier || !team || !bundle)
            return usage();
        return sign(*key, *identifier, *team, *bundle);
    } catch (const Error& error) {
        std::cerr << "sign-bundle: " << error.message << '\n';
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "sign-bundle: " << error.what() << '\n';
        return 1;
    }
}
