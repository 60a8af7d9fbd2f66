#include "core/UpdateVerifier.h"

#include "support/SigningKeys.h"
#include "support/TempDir.h"

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarn {
namespace {

namespace fs = std::filesystem;
using UpdateVerifier::Failure;
using UpdateVerifier::Requirement;
namespace Status = UpdateVerifier::Status;

TEST(UpdateVerifierTest, DescribesFailures)
{
    const struct {
        Failure failure;
        const char* text;
    } cases[] = {
        {Failure::badSignature(-67061), "the new copy isn’t signed by Fennik (-67061)"},
        {Failure::wrongBuild("041"), "the new copy is build 041, not the release’s"},
        {Failure::wrongBuild(std::nullopt), "the new copy is build unknown, not the release’s"},
        {Failure::unreadable(), "the download couldn’t be read"},
        {Failure::hashMismatch(), "the download doesn’t match the release"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.failure.description(), c.text);
    EXPECT_EQ(Failure::badSignature(-1), Failure::badSignature(-1));
    EXPECT_NE(Failure::badSignature(-1), Failure::badSignature(-2));
    EXPECT_NE(Failure::wrongBuild("1"), Failure::wrongBuild(std::nullopt));
}

TEST(UpdateVerifierTest, DigestsFiles)
{
    test::TempDir dir;
    const auto empty = dir.write("empty", "");
    std::string large(5 * (1 << 19) + 7, '\0'); // read in three pieces
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = char(i % 251);
    const auto big = dir.write("big", large);

    EXPECT_EQ(*UpdateVerifier::sha256(empty), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(*UpdateVerifier::sha256(big), "ffe7fe4b5e2866a0433ec4ae27932c3f50ef8b8ff5b4aa4bc3808aaf8bd2dd70");
    EXPECT_EQ(UpdateVerifier::sha256(dir.path() / "missing").error(), Failure::unreadable());

    EXPECT_EQ(UpdateVerifier::checkHash(big, "FFE7FE4B5E2866A0433EC4AE27932C3F50EF8B8FF5B4AA4BC3808AAF8BD2DD70"),
        std::nullopt);
    EXPECT_EQ(UpdateVerifier::checkHash(big, "ffe7fe4b5e2866a0433ec4ae27932c3f50ef8b8ff5b4aa4bc3808aaf8bd2dd71"),
        Failure::hashMismatch());
    EXPECT_EQ(UpdateVerifier::checkHash(big, ""), Failure::hashMismatch());
    EXPECT_EQ(UpdateVerifier::checkHash(dir.path() / "missing", std::string(64, '0')), Failure::unreadable());
}

std::string infoPlist(const std::string& versionValue)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>app.quarn.Quarn</string>"
        + versionValue + "</dict></plist>\n";
}

TEST(UpdateVerifierTest, ChecksTheBuildOfTheBundle)
{
    const struct {
        std::optional<std::string> plist; // none: no Info.plist
        std::int64_t expected;
        std::optional<Failure> result;
    } cases[] = {
        {infoPlist("<key>CFBundleVersion</key><string>42</string>"), 42, std::nullopt},
        {infoPlist("<key>CFBundleVersion</key><string>-7</string>"), -7, std::nullopt},
        {infoPlist("<key>CFBundleVersion</key><string>42</string>"), 43, Failure::wrongBuild("42")},
        {infoPlist("<key>CFBundleVersion</key><string>042</string>"), 42, Failure::wrongBuild("042")},
        {infoPlist("<key>CFBundleVersion</key><string>42 </string>"), 42, Failure::wrongBuild("42 ")},
        {infoPlist("<key>CFBundleVersion</key><integer>42</integer>"), 42, Failure::wrongBuild(std::nullopt)},
        {infoPlist(""), 42, Failure::wrongBuild(std::nullopt)},
        {std::string("<plist version=\"1.0\"><array><string>42</string></array></plist>"), 42,
            Failure::wrongBuild(std::nullopt)},
        {std::string("not a property list"), 42, Failure::wrongBuild(std::nullopt)},
        {std::string(), 42, Failure::wrongBuild(std::nullopt)},
        {std::nullopt, 42, Failure::wrongBuild(std::nullopt)},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        fs::create_directories(dir.path() / "X.app/Contents");
        if (c.plist)
            dir.write("X.app/Contents/Info.plist", *c.plist);
        EXPECT_EQ(UpdateVerifier::checkBuild(dir.path() / "X.app", c.expected), c.result) << c.plist.value_or("none");
    }
}

// --- Signatures, made with the signing tool and throwaway keys ---

const char* const identifier = "app.quarn.Quarn";
const char* const team = "TEAM123456";
const char* const runnable = "<key>CFBundleExecutable</key><string>Quarn</string>"
                             "<key>CFBundleVersion</key><string>42</string>";

void setExecutable(const fs::path& file, bool executable)
{
    fs::permissions(file, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
        executable ? fs::perm_options::add : fs::perm_options::remove);
}

class UpdateVerifierSignatureTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(keys().maker.size(), 64u) << "is " << test::signingTool() << " built?";
        ASSERT_EQ(keys().other.size(), 64u);
        makeBundle();
    }

    void makeBundle()
    {
        m_dir.write("Quarn.app/Contents/Info.plist", infoPlist(runnable));
        setExecutable(m_dir.write("Quarn.app/Contents/MacOS/Quarn", "#!/bin/sh\nexec ./quarn \"$@\"\n"), true);
        m_dir.write("Quarn.app/Contents/Resources/en.lproj/Strings.txt", "Open");
        m_dir.write("Quarn.app/Contents/Resources/a b.txt", "spaces");
        setExecutable(m_dir.write("Quarn.app/Contents/Helpers/open", "helper"), true);
        fs::create_directories(bundle() / "Contents/Resources/Empty");
        fs::create_directories(bundle() / "Contents/Frameworks");
        fs::create_symlink("../Resources", bundle() / "Contents/Frameworks/Current");
        m_dir.write("outside/secret", "not part of the bundle");
    }

    fs::path bundle() const { return m_dir.path() / "Quarn.app"; }
    fs::path signatureFile() const { return bundle() / "Contents/_CodeSignature/signature"; }

    int sign(const char* key = "maker.pem", const fs::path& which = {})
    {
        return keys().sign(key, identifier, team, which.empty() ? bundle() : which);
    }

    static const test::SigningKeys& keys() { return test::SigningKeys::shared(); }
    static Requirement required() { return {identifier, team, keys().maker}; }

    std::optional<Failure> check(const Requirement& requirement = required()) const
    {
        return UpdateVerifier::checkSignature(bundle(), requirement);
    }

    void relink(const fs::path& link, const std::string& target) const
    {
        fs::remove(link);
        fs::create_symlink(target, link);
    }

    test::TempDir m_dir;
};

TEST_F(UpdateVerifierSignatureTest, AcceptsABundleSignedByTheMaker)
{
    ASSERT_EQ(sign(), 0);
    EXPECT_EQ(check(), std::nullopt);
    const std::string manifest = m_dir.read("Quarn.app/Contents/_CodeSignature/signature");
    EXPECT_TRUE(manifest.starts_with("quarn-bundle-signature 2\nidentifier app.quarn.Quarn\nteam TEAM123456\n"));
    EXPECT_NE(manifest.find("\nlink "), std::string::npos);
    EXPECT_NE(manifest.find("\ndir Contents/Resources/Empty\n"), std::string::npos);
    // Whether a file may be run is signed with its content.
    const auto line = [this](const char* kind, const char* path) {
        return "\n" + std::string(kind) + " " + *UpdateVerifier::sha256(bundle() / path) + " " + path + "\n";
    };
    EXPECT_NE(manifest.find(line("exec", "Contents/MacOS/Quarn")), std::string::npos);
    EXPECT_NE(manifest.find(line("exec", "Contents/Helpers/open")), std::string::npos);
    EXPECT_NE(manifest.find(line("file", "Contents/Info.plist")), std::string::npos);
    // Signing again replaces the signature and still verifies.
    ASSERT_EQ(sign(), 0);
    EXPECT_EQ(check(), std::nullopt);
}

TEST_F(UpdateVerifierSignatureTest, RefusesEveryChangeToASignedBundle)
{
    const auto extraPath = [this](const char* relative) { m_dir.write(fs::path("Quarn.app") / relative, "x"); };
    const struct {
        const char* what;
        std::function<void(Requirement&)> change;
        std::int32_t status;
    } cases[] = {
        {"signed by another key", [&](Requirement&) { sign("other.pem"); }, Status::signatureInvalid},
        {"checked against another key", [&](Requirement& r) { r.publicKey = keys().other; }, Status::signatureInvalid},
        {"another identifier", [&](Requirement& r) { r.identifier = "app.quarn.Quarn.debug"; },
            Status::requirementFailed},
        {"another team", [&](Requirement& r) { r.team = "OTHER12345"; }, Status::requirementFailed},
        {"an unusable key", [&](Requirement& r) { r.publicKey = "zz"; }, Status::requirementInvalid},
        {"a tampered file", [&](Requirement&) { m_dir.write("Quarn.app/Contents/MacOS/Quarn", "#!/bin/sh\nevil\n"); },
            Status::fileChanged},
        {"an extra file", [&](Requirement&) { extraPath("Contents/MacOS/payload"); }, Status::fileExtra},
        {"an extra folder", [&](Requirement&) { fs::create_directory(bundle() / "Contents/PlugIns"); },
            Status::fileExtra},
        {"an extra file beside the signature", [&](Requirement&) { extraPath("Contents/_CodeSignature/more"); },
            Status::fileExtra},
        {"an extra link out of the bundle",
            [&](Requirement&) { fs::create_symlink(m_dir.path() / "outside", bundle() / "Contents/Out"); },
            Status::fileExtra},
        {"an executable that lost its execute bit",
            [&](Requirement&) { setExecutable(bundle() / "Contents/MacOS/Quarn", false); }, Status::fileChanged},
        {"a helper that lost its execute bit",
            [&](Requirement&) { setExecutable(bundle() / "Contents/Helpers/open", false); }, Status::fileChanged},
        {"a file made executable", [&](Requirement&) { setExecutable(bundle() / "Contents/Resources/a b.txt", true); },
            Status::fileChanged},
        {"a missing file", [&](Requirement&) { fs::remove(bundle() / "Contents/Helpers/open"); }, Status::fileMissing},
        {"a missing folder", [&](Requirement&) { fs::remove(bundle() / "Contents/Resources/Empty"); },
            Status::fileMissing},
        {"a file made a link",
            [&](Requirement&) { relink(bundle() / "Contents/Helpers/open", "../Resources/a b.txt"); },
            Status::fileChanged},
        {"a link made a file",
            [&](Requirement&) {
                fs::remove(bundle() / "Contents/Frameworks/Current");
                extraPath("Contents/Frameworks/Current");
            },
            Status::fileChanged},
        {"a link turned elsewhere in the bundle",
            [&](Requirement&) { relink(bundle() / "Contents/Frameworks/Current", "../MacOS"); }, Status::fileChanged},
        {"a link turned out of the bundle",
            [&](Requirement&) { relink(bundle() / "Contents/Frameworks/Current", "../../../outside"); },
            Status::unsafeLink},
        {"a link made absolute",
            [&](Requirement&) {
                relink(bundle() / "Contents/Frameworks/Current", (m_dir.path() / "outside").string());
            },
            Status::unsafeLink},
        {"a link climbing back in",
            [&](Requirement&) { relink(bundle() / "Contents/Frameworks/Current", "../../Contents/Resources"); },
            Status::fileChanged},
        {"no signature", [&](Requirement&) { fs::remove(signatureFile()); }, Status::notSigned},
        {"a signature linked from outside",
            [&](Requirement&) {
                fs::copy_file(signatureFile(), m_dir.path() / "outside/signature");
                relink(signatureFile(), (m_dir.path() / "outside/signature").string());
            },
            Status::notSigned},
        {"a signature folder linked from outside",
            [&](Requirement&) {
                fs::create_directory(m_dir.path() / "outside/sig");
                fs::copy_file(signatureFile(), m_dir.path() / "outside/sig/signature");
                fs::remove_all(bundle() / "Contents/_CodeSignature");
                fs::create_symlink(m_dir.path() / "outside/sig", bundle() / "Contents/_CodeSignature");
            },
            Status::notSigned},
        {"a damaged signature line",
            [&](Requirement&) {
                std::string text = m_dir.read("Quarn.app/Contents/_CodeSignature/signature");
                text.insert(text.rfind("signature ") + 10, "0");
                m_dir.write("Quarn.app/Contents/_CodeSignature/signature", text);
            },
            Status::manifestMalformed},
        {"an edited manifest",
            [&](Requirement& r) {
                std::string text = m_dir.read("Quarn.app/Contents/_CodeSignature/signature");
                text.replace(text.find("team TEAM123456"), 15, "team OTHER12345");
                m_dir.write("Quarn.app/Contents/_CodeSignature/signature", text);
                r.team = "OTHER12345";
            },
            Status::signatureInvalid},
        {"a pipe in the bundle",
            [&](Requirement&) { ASSERT_EQ(::mkfifo((bundle() / "Contents/pipe").c_str(), 0600), 0); },
            Status::unsupportedItem},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(m_dir.path() / "outside");
        fs::remove_all(bundle());
        makeBundle();
        ASSERT_EQ(sign(), 0);
        Requirement requirement = required();
        c.change(requirement);
        EXPECT_EQ(check(requirement), Failure::badSignature(c.status));
    }
}

TEST_F(UpdateVerifierSignatureTest, RefusesASignedBundleThatCannotStart)
{
    const auto names = [this](const std::string& executable) {
        m_dir.write("Quarn.app/Contents/Info.plist",
            infoPlist("<key>CFBundleExecutable</key><string>" + executable
                + "</string><key>CFBundleVersion</key><string>42</string>"));
    };
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"an executable without its execute bit", [&] { setExecutable(bundle() / "Contents/MacOS/Quarn", false); }},
        {"no executable named",
            [&] {
                m_dir.write(
                    "Quarn.app/Contents/Info.plist", infoPlist("<key>CFBundleVersion</key><string>42</string>"));
            }},
        {"a missing executable", [&] { names("Other"); }},
        {"an executable outside Contents/MacOS", [&] { names("../Helpers/open"); }},
        {"a folder", [&] { names("Folder"); }},
        {"a link to an executable",
            [&] {
                fs::remove(bundle() / "Contents/MacOS/Quarn");
                fs::create_symlink("../Helpers/open", bundle() / "Contents/MacOS/Quarn");
            }},
        {"an unreadable Info.plist", [&] { m_dir.write("Quarn.app/Contents/Info.plist", "not a property list"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(bundle());
        makeBundle();
        fs::create_directory(bundle() / "Contents/MacOS/Folder");
        c.change();
        ASSERT_EQ(sign(), 0);
        EXPECT_EQ(check(), Failure::badSignature(Status::mainExecutableUnusable));
    }
}

TEST_F(UpdateVerifierSignatureTest, ReadsOnlyTheManifestLinesItKnows)
{
    ASSERT_EQ(sign(), 0);
    std::string text = m_dir.read("Quarn.app/Contents/_CodeSignature/signature");
    const std::string manifest = text.substr(0, text.rfind("signature "));
    const auto edited = [&](const std::string& from, const std::string& to) {
        std::string changed = manifest;
        const auto at = changed.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? changed : changed.replace(at, from.size(), to);
    };
    const std::string executable = *UpdateVerifier::sha256(bundle() / "Contents/MacOS/Quarn") + " Contents/MacOS/Quarn";
    const struct {
        const char* what;
        std::string manifest;
        std::optional<Failure> result;
    } cases[] = {
        {"as the tool wrote it", manifest, std::nullopt},
        {"the format before modes were signed", edited("quarn-bundle-signature 2\n", "quarn-bundle-signature 1\n"),
            Failure::badSignature(Status::manifestMalformed)},
        {"an unknown kind of line", edited("exec " + executable, "mode " + executable),
            Failure::badSignature(Status::manifestMalformed)},
        {"an executable listed as a plain file", edited("exec " + executable, "file " + executable),
            Failure::badSignature(Status::fileChanged)},
        {"a folder listed as an executable",
            edited("dir Contents/Resources/Empty", "exec " + std::string(64, '0') + " Contents/Resources/Empty"),
            Failure::badSignature(Status::fileChanged)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string signature = keys().signManifest("maker.pem", c.manifest);
        ASSERT_FALSE(signature.empty());
        m_dir.write("Quarn.app/Contents/_CodeSignature/signature", signature);
        EXPECT_EQ(check(), c.result);
    }
}

TEST_F(UpdateVerifierSignatureTest, FollowsNoLinkToTheBundle)
{
    ASSERT_EQ(sign(), 0);
    fs::create_symlink(bundle(), m_dir.path() / "Linked.app");
    EXPECT_EQ(UpdateVerifier::checkSignature(m_dir.path() / "Linked.app", required()),
        Failure::badSignature(Status::bundleNotFound));
    EXPECT_EQ(UpdateVerifier::checkSignature(m_dir.path() / "Missing.app", required()),
        Failure::badSignature(Status::bundleNotFound));
}

TEST_F(UpdateVerifierSignatureTest, JudgesTheBundleThenTheRequirementThenTheSignature)
{
    Requirement unusable = required();
    unusable.publicKey = std::string(63, '0') + "g";
    EXPECT_EQ(UpdateVerifier::checkSignature(m_dir.path() / "Missing.app", unusable),
        Failure::badSignature(Status::bundleNotFound));
    // Unsigned: the requirement is at fault before the bundle's missing signature.
    EXPECT_EQ(check(unusable), Failure::badSignature(Status::requirementInvalid));
    EXPECT_EQ(check(), Failure::badSignature(Status::notSigned));
}

TEST_F(UpdateVerifierSignatureTest, SigningToolRefusesBundlesItCannotSignSafely)
{
    relink(bundle() / "Contents/Frameworks/Current", "../../../outside");
    EXPECT_NE(sign(), 0);
    relink(bundle() / "Contents/Frameworks/Current", "/etc");
    EXPECT_NE(sign(), 0);
    relink(bundle() / "Contents/Frameworks/Current", "../Resources");
    m_dir.write("Quarn.app/Contents/_CodeSignature/extra", "x");
    EXPECT_NE(sign(), 0);
    fs::remove(bundle() / "Contents/_CodeSignature/extra");
    EXPECT_NE(sign("missing.pem"), 0);
    EXPECT_NE(sign("maker.pem", m_dir.path() / "outside"), 0); // no Contents folder
    EXPECT_NE(test::runProgram({test::signingTool(), "--new-key", keys().file("maker.pem").string()}).status,
        0); // never replaced
    EXPECT_EQ(sign(), 0);
}

TEST_F(UpdateVerifierSignatureTest, ChecksTheSignatureBeforeTheBuild)
{
    const std::string host = UpdateFeed::host();
    UpdateFeed feed{"1.4.2", 42, *Url::parse("https://" + host + "/Quarn.zip"), std::string(64, '0'), "15"};
    ASSERT_EQ(sign(), 0);
    EXPECT_EQ(UpdateVerifier::checkApp(bundle(), feed, required()), std::nullopt);
    feed.build = 43;
    EXPECT_EQ(UpdateVerifier::checkApp(bundle(), feed, required()), Failure::wrongBuild("42"));

    ASSERT_EQ(sign("other.pem"), 0);
    EXPECT_EQ(UpdateVerifier::checkApp(bundle(), feed, required()), Failure::badSignature(Status::signatureInvalid));
    // The release's own requirement holds the maker's key, which signed none of this.
    ASSERT_EQ(sign(), 0);
    const auto released = UpdateVerifier::checkApp(bundle(), feed);
    ASSERT_TRUE(released);
    EXPECT_EQ(released->kind, Failure::Kind::badSignature);
}

} // namespace
} // namespace quarn
