#pragma once

// What the "When the link" section of the rule inspector decides, apart
// from its widgets: the kinds of match in their menu, the field's
// placeholder, the sentence for a rule that takes any link, and how typed
// text becomes a value of the list (a domain reduced to its bare host), how
// a value goes, and when Backspace or a focus loss takes effect.

#include "core/RulesFile.h"

#include <array>
#include <optional>
#include <string>

namespace quarn::MatchEditing {

// The menu's kinds, in order: any link, domains, patterns.
inline constexpr std::array<const char*, 3> kindLabels{
    "Is anything", "Is on one of these domains", "Matches a pattern"};

// The menu position of a match's kind.
int kindPosition(const Match& match);

// The match the menu item at `position` makes of `current`: an empty list of
// its kind, or any link. None when `current` is of that kind already.
std::optional<Match> switchedKind(const Match& current, int position);

// The values a list match holds; none for any link.
const std::vector<std::string>& values(const Match& match);

// "Add a domain, then press Return", or the pattern example.
std::string placeholder(Match::Kind kind);

// "Every link " + the source app's name + " opens, whatever the address.",
// where a rule from any app (`from` "*") reads "any app" in the sentence.
std::string anySentence(const std::string& from, const std::string& appName);

// The value typed text stands for in a list of `kind`: trimmed; for domains
// the host of the text read as a link (https:// added when it names no
// scheme), lower-cased, without one leading "www."; for patterns the text
// as typed. None when nothing but spaces was typed.
std::optional<std::string> valueOf(Match::Kind kind, const std::string& draft);

// `match` with the typed value added at the end; none when nothing is to be
// added (nothing typed, any link, or the value is there already).
std::optional<Match> committing(const Match& match, const std::string& draft);

// `match` without every value equal to `value`; none when it has no such value.
std::optional<Match> removing(const Match& match, const std::string& value);

// The value Backspace in the field removes: the last one, while
// nothing at all is typed; none when the key edits the text instead.
std::optional<std::string> valueToDelete(const Match& match, const std::string& draft);

// Whether leaving the field adds what was typed: anything but spaces and tabs.
bool commitsOnFocusLoss(const std::string& draft);

} // namespace quarn::MatchEditing
