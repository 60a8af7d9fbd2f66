#pragma once

// The one JSON format of the user's rules: rules.json, exported and imported
// rules files, and the rules part of a diagnostic report. Reading is
// tolerant (missing keys take defaults); a document that cannot be read
// gives an error that says where the problem is.

#include "core/Expected.h"
#include "core/RulesFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quarn {

struct RulesFileError {
    std::optional<std::int64_t> line; // only for text that is not valid JSON
    std::string message; // shown to the user

    bool operator==(const RulesFileError&) const = default;
};

namespace RulesCoding {

// The document, or the first problem met reading it. Text that is not valid
// UTF-8 is refused. Missing ids stay empty; see RulesFile::fillMissingIDs.
Expected<RulesFile, RulesFileError> decode(std::string_view bytes);

// The document's bytes: pretty-printed, keys sorted, "/" unescaped. None
// when the document cannot be written (a text that is not valid UTF-8);
// nothing may then be saved in its place.
[[nodiscard]] std::optional<std::string> encode(const RulesFile& file);

// One step of the way from the document to a failing place.
using PathEntry = std::variant<std::string, std::size_t>;

// The place of a failure for the user: "Rule 2, open", "fallback", "The file".
std::string place(const std::vector<PathEntry>& path);

// The number after the first "line " in a parser's message.
std::optional<std::int64_t> lineNumber(std::string_view message);

} // namespace RulesCoding
} // namespace quarn
