#pragma once

// System and machine names the test chooses.

#include "platform/SystemInfo.h"

#include <string>

namespace quarn::test {

class FakeSystemInfo : public SystemInfo {
public:
    std::string system = "Debian GNU/Linux 12 (bookworm)";
    std::string model = "Test Machine 1,1";
    std::string distribution = "Debian GNU/Linux";

    std::string systemName() const override { return system; }
    std::string machineModel() const override { return model; }
    std::string distributionName() const override { return distribution; }
};

} // namespace quarn::test
