#pragma once

// Extended attributes on Linux. Attributes that programs set on files they
// download live in the "user." namespace here, so a name is looked for
// there ("com.apple.quarantine" is "user.com.apple.quarantine").

#include "platform/ExtendedAttributes.h"

namespace quarn {

class LinuxExtendedAttributes : public ExtendedAttributes {
public:
    void removeRecursively(const std::filesystem::path& item, const std::string& name) override;
};

} // namespace quarn
