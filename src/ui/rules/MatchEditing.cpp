#include "ui/rules/MatchEditing.h"

#include "core/RulesFile.h"
#include "core/Text.h"
#include "core/Url.h"

#include <QString>

#include <algorithm>

namespace quarn::MatchEditing {

namespace {

const std::vector<std::string> noValues;

} // namespace

int kindPosition(const Match& match)
{
    switch (match.kind) {
    case Match::Kind::domains:
        return 1;
    case Match::Kind::patterns:
        return 2;
    case Match::Kind::any:
        break;
    }
    return 0;
}

std::optional<Match> switchedKind(const Match& current, int position)
{
    if (position == kindPosition(current) || position < 0 || position > 2)
        return std::nullopt;
    if (position == 1)
        return Match::domains({});
    if (position == 2)
        return Match::patterns({});
    return Match::any();
}

const std::vector<std::string>& values(const Match& match)
{
    return match.kind == Match::Kind::any ? noValues : match.values;
}

std::string placeholder(Match::Kind kind)
{
    return kind == Match::Kind::patterns ? "Add a pattern, like *.example.com" : "Add a domain, then press Return";
}

std::string anySentence(const std::string& from, const std::string& appName)
{
    return "Every link " + (from == Rule::anyApp ? std::string("any app") : appName) + " opens, whatever the address.";
}

std::optional<std::string> valueOf(Match::Kind kind, const std::string& draft)
{
    const std::string typed = QString::fromStdString(draft).trimmed().toStdString();
    if (typed.empty())
        return std::nullopt;
    if (kind != Match::Kind::domains)
        return typed;
    const std::string link = typed.find("://") != std::string::npos ? typed : "https://" + typed;
    std::string value = typed;
    if (const auto url = Url::parse(link); url && url->host && !url->host->empty())
        value = *url->host;
    value = Text::lowercased(value);
    if (value.starts_with("www."))
        value.erase(0, 4);
    return value;
}

std::optional<Match> committing(const Match& match, const std::string& draft)
{
    if (match.kind == Match::Kind::any)
        return std::nullopt;
    const auto value = valueOf(match.kind, draft);
    if (!value || std::find(match.values.begin(), match.values.end(), *value) != match.values.end())
        return std::nullopt;
    Match changed = match;
    changed.values.push_back(*value);
    return changed;
}

std::optional<Match> removing(const Match& match, const std::string& value)
{
    if (match.kind == Match::Kind::any
        || std::find(match.values.begin(), match.values.end(), value) == match.values.end())
        return std::nullopt;
    Match changed = match;
    std::erase(changed.values, value);
    return changed;
}

std::optional<std::string> valueToDelete(const Match& match, const std::string& draft)
{
    const auto& list = values(match);
    if (!draft.empty() || list.empty())
        return std::nullopt;
    return list.back();
}

bool commitsOnFocusLoss(const std::string& draft)
{
    return draft.find_first_not_of(" \t") != std::string::npos;
}

} // namespace quarn::MatchEditing
