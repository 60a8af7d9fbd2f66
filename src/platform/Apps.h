#pragma once

// The applications installed on this machine: bundles in the Applications
// folders, bundles registered with Launch Services, and the desktop's own
// applications, each seen as a bundle. The platform keeps one index of them
// in memory, kept current as apps come and go, so a lookup reads no files;
// `installedAppsChanged` tells when the installed apps have changed. The
// lookups may be called from any thread.

#include "platform/BundleInfo.h"

#include <QObject>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarn {

class Apps : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The bundle at `location`; none when it is no folder with a readable
    // Info.plist.
    virtual std::optional<BundleInfo> bundleAt(const std::string& location) const = 0;
    // The installed app with this bundle identifier; where several copies
    // are installed, the first in the search order. None for the empty text.
    virtual std::optional<BundleInfo> appWithBundleID(const std::string& bundleID) const = 0;
    // Every installed app that declares this URL scheme.
    virtual std::vector<BundleInfo> appsForScheme(const std::string& scheme) const = 0;
    // The installed apps a person chooses among: each identifier once, as
    // appWithBundleID gives it. Apps without an identifier, and those the
    // desktop keeps out of its menus, are left out.
    virtual std::vector<BundleInfo> installedApps() const = 0;
    // The identifier and display name of each of installedApps(): what
    // naming them asks, without making their bundles.
    struct Name {
        std::string identifier;
        std::string displayName;
    };
    virtual std::vector<Name> installedAppNames() const
    {
        std::vector<Name> names;
        for (auto& app : installedApps()) {
            if (app.identifier)
                names.push_back({std::move(*app.identifier), std::move(app.displayName)});
        }
        return names;
    }

    // Whether the lookups answer at once: the apps have been read. Before
    // that they wait for the first reading.
    virtual bool hasIndex() const { return true; }
    // Whether a reading of the apps is owed: something changed, or a
    // reading failed, since they were last read whole, so that the lookups
    // answer from an index known to be out of date. On the main thread.
    virtual bool readingOwed() const { return false; }
    // Calls `then` on the main thread once the reading owed now is done,
    // whether or not it could read the apps; at once when none is owed. The
    // reading starts now, not at the time it was set for. On the main thread.
    virtual void whenRead(std::function<void()> then) { then(); }

signals:
    // An app was installed, removed or changed; sent on the main thread once
    // the lookups give the new answers.
    void installedAppsChanged();
};

} // namespace quarn
