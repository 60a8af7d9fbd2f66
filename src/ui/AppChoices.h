#pragma once

// What the app chooser offers: the installed apps a person picks from, but
// this program, by their names in the order people sort names, narrowed to
// those whose name, identifier, generic name ("Web Browser") or one of whose
// keywords holds what the user typed; and the one the user is at, which
// Return chooses.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

struct Platform;

struct AppChoice {
    std::string identifier;
    std::string name; // as every view names the app
    std::string location; // the bundle
    std::optional<std::string> genericName{}; // what it is ("Web Browser"), for finding it
    std::vector<std::string> keywords{}; // other words for it, for finding it

    bool operator==(const AppChoice&) const = default;
};

class AppChoices {
public:
    // The apps of the platform now; every copy of this program (its own
    // identifier, the release and the debug build's) is left out.
    explicit AppChoices(const Platform& platform);
    // These apps, sorted.
    explicit AppChoices(std::vector<AppChoice> apps);

    // Every app offered, sorted.
    const std::vector<AppChoice>& all() const { return m_all; }

    const std::string& query() const { return m_query; }
    // Shows the apps whose name, identifier, generic name or a keyword holds
    // `text` (trimmed, letter case aside); all of them for a blank text. The app the user was at
    // stays current while it shows; else the first shown is.
    void setQuery(std::string_view text);
    const std::vector<AppChoice>& shown() const { return m_shown; }

    // The position in shown() of the app the user is at; none when nothing
    // shows.
    std::optional<std::size_t> current() const { return m_current; }
    // Makes the app at `position` of shown() current; a position past the
    // end changes nothing.
    void setCurrent(std::size_t position);
    // Moves `by` apps down (up when negative), stopping at either end.
    void move(int by);
    // The app Return chooses: the current one.
    std::optional<AppChoice> chosen() const;

private:
    std::vector<AppChoice> m_all;
    std::string m_query;
    std::vector<AppChoice> m_shown;
    std::optional<std::size_t> m_current;
};

} // namespace quarn
