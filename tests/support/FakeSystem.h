#pragma once

// Fakes of the platform's application services: tables the test fills in,
// and records of what was asked.

#include "platform/Apps.h"
#include "platform/LaunchServices.h"
#include "platform/Processes.h"
#include "platform/Workspace.h"

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quarn::test {

class FakeApps : public Apps {
public:
    std::vector<BundleInfo> installed;

    std::optional<BundleInfo> bundleAt(const std::string& location) const override
    {
        for (const auto& app : installed) {
            if (app.location == location)
                return app;
        }
        return std::nullopt;
    }
    std::optional<BundleInfo> appWithBundleID(const std::string& bundleID) const override
    {
        for (const auto& app : installed) {
            if (!bundleID.empty() && app.identifier == bundleID)
                return app;
        }
        return std::nullopt;
    }
    std::vector<BundleInfo> appsForScheme(const std::string& scheme) const override
    {
        std::vector<BundleInfo> found;
        for (const auto& app : installed) {
            if (app.handlesScheme(scheme))
                found.push_back(app);
        }
        return found;
    }
    std::vector<BundleInfo> installedApps() const override
    {
        std::vector<BundleInfo> found;
        for (const auto& app : installed) {
            if (app.identifier && appWithBundleID(*app.identifier) == app)
                found.push_back(app);
        }
        return found;
    }
};

class FakeProcesses : public Processes {
public:
    std::map<ProcessID, RunningApplication> applications;
    std::map<ProcessID, ProcessID> parents;
    std::optional<RunningApplication> frontmost;

    std::optional<RunningApplication> runningApplication(ProcessID pid) const override
    {
        const auto it = applications.find(pid);
        return it == applications.end() ? std::nullopt : std::optional(it->second);
    }
    std::optional<ProcessID> parentPID(ProcessID pid) const override
    {
        const auto it = parents.find(pid);
        return it == parents.end() ? std::nullopt : std::optional(it->second);
    }
    std::optional<RunningApplication> frontmostApplication() const override { return frontmost; }
};

// Defaults per scheme; every request is recorded, and the schemes in
// `refused` are refused.
class FakeLaunchServices : public LaunchServices {
public:
    explicit FakeLaunchServices(const Apps* apps = nullptr)
        : m_apps(apps)
    {
    }

    std::map<std::string, BundleInfo> defaults;
    std::set<std::string> refused;
    std::vector<std::string> registered;
    std::vector<std::pair<std::string, std::string>> requests; // location, scheme

    bool registerBundle(const std::string& location) override
    {
        registered.push_back(location);
        return true;
    }
    std::optional<BundleInfo> defaultApplication(const std::string& scheme) const override
    {
        const auto it = defaults.find(scheme);
        return it == defaults.end() ? std::nullopt : std::optional(it->second);
    }
    bool setDefaultApplication(const std::string& location, const std::string& scheme) override
    {
        requests.emplace_back(location, scheme);
        if (refused.contains(scheme))
            return false;
        auto bundle = m_apps ? m_apps->bundleAt(location) : std::nullopt;
        defaults[scheme] = bundle ? *bundle : BundleInfo{.location = location};
        return true;
    }

private:
    const Apps* m_apps;
};

// Records every open; an app location in `refusing` does not take links.
class FakeWorkspace : public Workspace {
public:
    struct Open {
        std::string url{};
        std::optional<std::string> appLocation{}; // none for the default app
        bool activates = false;
        Activation activation{}; // what the app was started with
        bool operator==(const Open&) const = default;

        friend void PrintTo(const Open& open, std::ostream* out)
        {
            *out << open.url << " in " << open.appLocation.value_or("the default app")
                 << (open.activates ? ", forward" : ", behind") << ", token " << open.activation.token.value_or("-")
                 << ", startup id " << open.activation.startupID.value_or("-");
        }
    };

    std::vector<Open> opens;
    std::set<std::string> refusing;
    int terminations = 0;

    bool openWithApp(const std::string& url, const std::string& appLocation, bool activates,
        const Activation& activation = {}) override
    {
        opens.push_back({url, appLocation, activates, activation});
        return !refusing.contains(appLocation);
    }
    // One start with all of them: each is recorded, and the start.
    std::vector<std::vector<std::string>> startsWithSeveral;
    bool openAllWithApp(const std::vector<std::string>& urls, const std::string& appLocation, bool activates,
        const Activation& activation = {}) override
    {
        startsWithSeveral.push_back(urls);
        for (const auto& url : urls)
            opens.push_back({url, appLocation, activates, activation});
        return !refusing.contains(appLocation);
    }
    bool openWithDefaultApp(const std::string& url) override
    {
        opens.push_back({url, std::nullopt, false});
        return true;
    }
    void terminate() override { ++terminations; }
};

} // namespace quarn::test
