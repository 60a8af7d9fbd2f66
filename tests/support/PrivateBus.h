#pragma once

// A message bus of the test's own (a dbus-daemon on a socket in a temporary
// folder), so that a test needs no desktop session and touches none. It
// serves as session bus or as system bus alike: anyone may own any name.

#include "support/TempDir.h"

#include <QProcess>
#include <QString>

#include <filesystem>
#include <string>

namespace quarn::test {

class PrivateBus {
public:
    // Services the bus starts on demand are those described in
    // `servicesFolder`; with none given, nothing is.
    explicit PrivateBus(const std::filesystem::path& servicesFolder = {});
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Why there is no bus, empty when there is one.
    const std::string& problem() const { return m_problem; }
    const QString& address() const { return m_address; }

private:
    TempDir m_dir;
    QProcess m_daemon;
    QString m_address;
    std::string m_problem;
};

} // namespace quarn::test
