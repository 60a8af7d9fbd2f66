#pragma once

// The modal panels in which the user picks a file or an application. They
// are windows, so the views provide them; the model asks through this.

#include <optional>
#include <string>
#include <vector>

namespace quarn {

class FilePanels {
public:
    virtual ~FilePanels() = default;

    // Where to save a file, proposing `name`; `extensions` (without dots)
    // limit the choice. None when the user cancels.
    virtual std::optional<std::string> chooseSaveLocation(
        const std::string& name, const std::vector<std::string>& extensions)
        = 0;
    // One existing file with one of `extensions`; none when cancelled.
    virtual std::optional<std::string> chooseFile(const std::vector<std::string>& extensions) = 0;
    // An application bundle's location; none when cancelled.
    virtual std::optional<std::string> chooseApplication() = 0;
};

} // namespace quarn
