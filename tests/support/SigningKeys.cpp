#include "support/SigningKeys.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quarn::test {

ToolRun runProgram(const std::vector<std::string>& arguments)
{
    int pipe[2];
    if (::pipe(pipe) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe[0]);
    posix_spawn_file_actions_addclose(&actions, pipe[1]);
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int started = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    ToolRun result;
    char buffer[4096];
    ssize_t count = 0;
    while ((count = ::read(pipe[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, std::size_t(count));
    ::close(pipe[0]);
    int status = 0;
    if (started == 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    return result;
}

std::string signingTool()
{
    return std::string(QUARN_TEST_BUILD_DIR) + "/tools/sign-bundle/sign-bundle";
}

const SigningKeys& SigningKeys::shared()
{
    static const SigningKeys keys;
    return keys;
}

SigningKeys::SigningKeys()
    : m_dir(TempDir::startupTemporary()) // kept for the whole program, past any one test's machine
    , maker(make("maker.pem"))
    , other(make("other.pem"))
{
}

std::string SigningKeys::make(const std::string& name) const
{
    const auto made = runProgram({signingTool(), "--new-key", file(name).string()});
    if (made.status != 0 || made.output.size() != 65)
        return {};
    return made.output.substr(0, 64);
}

int SigningKeys::sign(const std::string& key, const std::string& identifier, const std::string& team,
    const std::filesystem::path& bundle) const
{
    return runProgram(
        {signingTool(), "--key", file(key).string(), "--identifier", identifier, "--team", team, bundle.string()})
        .status;
}

std::string SigningKeys::signManifest(const std::string& key, const std::string& manifest) const
{
    std::unique_ptr<FILE, decltype(&std::fclose)> pem(std::fopen(file(key).c_str(), "rb"), &std::fclose);
    if (!pem)
        return {};
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> privateKey(
        PEM_read_PrivateKey(pem.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned char signature[64];
    std::size_t length = sizeof signature;
    if (!privateKey || !context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, privateKey.get()) != 1
        || EVP_DigestSign(context.get(), signature, &length, reinterpret_cast<const unsigned char*>(manifest.data()),
               manifest.size())
            != 1)
        return {};
    static constexpr char digits[] = "0123456789abcdef";
    std::string line = "signature ";
    for (std::size_t i = 0; i < length; ++i) {
        line += digits[signature[i] >> 4];
        line += digits[signature[i] & 0xf];
    }
    return manifest + line + "\n";
}

} // namespace quarn::test
