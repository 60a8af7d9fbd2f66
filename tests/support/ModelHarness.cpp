#include "support/ModelHarness.h"

#include "support/QtApp.h"

#include <fstream>

namespace fs = std::filesystem;

namespace quarn::test {

namespace {

void writeFile(const fs::path& path, const std::string& content)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

} // namespace

ModelHarness::ModelHarness()
{
    coreApplication();
    quarnBundle = machine.makeApp({.name = "Quarn", .identifier = bundleID, .schemes = {"http", "https"}});
    mainBundle = {.identifier = bundleID, .location = quarnBundle.string()};
    platform = {
        .clock = &clock,
        .scheduler = &scheduler,
        .executor = &executor,
        .defaults = &defaults,
        .log = &log,
        .keyboard = &keyboard,
        .fileEvents = &fileEvents,
        .notifications = &notifications,
        .apps = &apps,
        .processes = &processes,
        .launchServices = &launchServices,
        .workspace = &workspace,
        .mainBundle = &mainBundle,
        .loginItem = &loginItem,
        .systemEvents = &systemEvents,
        .filePanels = &filePanels,
    };
    launcher = std::make_unique<Launcher>(platform);
    notifier.setPlatform(platform);
}

std::unique_ptr<AppModel> ModelHarness::makeModel()
{
    return std::make_unique<AppModel>(platform, *launcher, notifier, windows.windows);
}

fs::path ModelHarness::appSupport() const
{
    return machine.home() / "Library" / "Application Support";
}

fs::path ModelHarness::configFolder() const
{
    return machine.configHome() / "quarn";
}

fs::path ModelHarness::stateFolder() const
{
    return machine.stateHome() / "quarn";
}

fs::path ModelHarness::rulesPath() const
{
    return configFolder() / "rules.json";
}

void ModelHarness::writeInConfig(const std::string& name, const std::string& content) const
{
    writeFile(configFolder() / name, content);
}

void ModelHarness::writeInState(const std::string& name, const std::string& content) const
{
    writeFile(stateFolder() / name, content);
}

void ModelHarness::writeInAppSupport(const std::string& relative, const std::string& content) const
{
    writeFile(appSupport() / relative, content);
}

void ModelHarness::setDefaultBrowser(bool isDefault)
{
    for (const char* scheme : {"http", "https"}) {
        if (isDefault)
            launchServices.defaults[scheme] = *apps.bundleAt(quarnBundle.string());
        else
            launchServices.defaults.erase(scheme);
    }
}

fs::path ModelHarness::makeBrowser(const std::string& name, const std::string& identifier, const fs::path& folder) const
{
    return machine.makeApp({.name = name, .identifier = identifier, .schemes = {"http", "https"}}, folder);
}

} // namespace quarn::test
