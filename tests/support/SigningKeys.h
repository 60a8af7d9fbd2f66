#pragma once

// The build's bundle-signing tool, and throwaway key pairs made with it for
// the tests that sign and verify update bundles.

#include "support/TempDir.h"

#include <filesystem>
#include <string>
#include <vector>

namespace quarn::test {

struct ToolRun {
    int status = -1; // the exit status; -1 when it did not start or end normally
    std::string output; // what it wrote to standard output
};

// Runs a program with an argument list (no shell), collecting its output.
ToolRun runProgram(const std::vector<std::string>& arguments);

// The signing tool of this build.
std::string signingTool();

// Two key pairs, "maker.pem" and "other.pem", made once per test program on
// first use, so that a failure to make them fails a test rather than a
// suite's set-up.
class SigningKeys {
    TempDir m_dir; // first: the keys below are made in it

public:
    static const SigningKeys& shared();

    std::string maker; // public keys, 64 hexadecimal digits; empty when the
    std::string other; // tool could not make them

    std::filesystem::path file(const std::string& name) const { return m_dir.path() / name; }
    // Signs `bundle` with the named key; the tool's exit status.
    int sign(const std::string& key, const std::string& identifier, const std::string& team,
        const std::filesystem::path& bundle) const;
    // A signature file holding `manifest` as it stands (each line ending in
    // a line feed) and its signature with the named key, for manifests the
    // tool would never write; empty when it can't be made.
    std::string signManifest(const std::string& key, const std::string& manifest) const;

private:
    SigningKeys();
    std::string make(const std::string& name) const;
};

} // namespace quarn::test
