#pragma once

// An application bundle as its Info.plist describes it: a folder Name.app
// holding Contents/Info.plist and the executable in Contents/MacOS.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

struct BundleInfo {
    std::string location{}; // the Name.app folder
    std::optional<std::string> identifier{}; // CFBundleIdentifier
    std::string displayName{}; // CFBundleDisplayName, else CFBundleName, else the folder's name
    std::optional<std::string> shortVersion{}; // CFBundleShortVersionString
    std::optional<std::string> build{}; // CFBundleVersion
    std::optional<std::string> executable{}; // CFBundleExecutable: a plain file name in Contents/MacOS
    std::vector<std::string> urlSchemes{}; // every CFBundleURLSchemes entry of CFBundleURLTypes
    // CFBundleIconFile: a plain file name in Contents/Resources, maybe
    // without extension; for an app of the desktop as the apps index holds
    // it, the absolute path of the picture its entry names.
    std::optional<std::string> iconFile{};
    // The bundle made for an app of the desktop runs the desktop entry's
    // command itself: the program and the arguments before those the app is
    // started with (QuarnCommand), and the arguments after them
    // (QuarnCommandTail). Empty for every other bundle.
    std::vector<std::string> command{};
    std::vector<std::string> commandTail{};
    // That command takes several links in one start, opening them in the
    // order given (the entry's Exec places them with %U). False for every
    // other bundle: each start of theirs is given one.
    bool takesSeveral = false;
    // What else people know the app of a desktop entry by: the entry's
    // GenericName ("Web Browser") and Keywords, localized, kept with the
    // bundle made for it while the apps are read (its Info.plist leaves them
    // out). None for other bundles.
    std::optional<std::string> genericName{};
    std::vector<std::string> keywords{};
    // The app of a desktop entry that says it is a web browser (its
    // Categories hold WebBrowser), kept like genericName. False for other
    // bundles.
    bool webBrowser = false;

    bool operator==(const BundleInfo&) const = default;

    std::optional<std::string> executablePath() const
    {
        if (!executable)
            return std::nullopt;
        return location + "/Contents/MacOS/" + *executable;
    }

    // What starts the app with `arguments`, the program first: its command,
    // else its executable. Empty when it has neither.
    std::vector<std::string> launchCommand(const std::vector<std::string>& arguments) const
    {
        std::vector<std::string> line;
        if (!command.empty()) {
            line = command;
        } else if (auto path = executablePath()) {
            line.push_back(std::move(*path));
        } else {
            return line;
        }
        line.insert(line.end(), arguments.begin(), arguments.end());
        line.insert(line.end(), commandTail.begin(), commandTail.end());
        return line;
    }

    // Schemes are compared without regard to ASCII letter case, as URL schemes are.
    bool handlesScheme(std::string_view scheme) const
    {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return std::any_of(urlSchemes.begin(), urlSchemes.end(), [&](const std::string& s) {
            return s.size() == scheme.size()
                && std::equal(s.begin(), s.end(), scheme.begin(), [&](char a, char b) { return lower(a) == lower(b); });
        });
    }
};

} // namespace quarn
