#pragma once

// The system and machine names on Linux: the distribution from os-release
// (PRETTY_NAME, else NAME and VERSION_ID) and the model from the firmware's
// product name, read afresh on every call.

#include "platform/SystemInfo.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quarn {

class LinuxSystemInfo : public SystemInfo {
public:
    // The os-release files in the order they are looked for (only the first
    // that exists is read) and the file holding the product name.
    explicit LinuxSystemInfo(
        std::vector<std::filesystem::path> osReleaseFiles = {"/etc/os-release", "/usr/lib/os-release"},
        std::filesystem::path productNameFile = "/sys/class/dmi/id/product_name");

    std::string systemName() const override;
    // NAME of os-release, else "Linux".
    std::string distributionName() const override;
    std::string machineModel() const override;

private:
    std::map<std::string, std::string> osRelease() const;

    std::vector<std::filesystem::path> m_osReleaseFiles;
    std::filesystem::path m_productNameFile;
};

} // namespace quarn
