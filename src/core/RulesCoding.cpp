#include "core/RulesCoding.h"

#include "core/Text.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace quarn::RulesCoding {

namespace {

using json = nlohmann::json;

// A failure of reading the tree, at a place of the document.
struct Failure {
    enum class Kind { keyMissing, wrongValue };
    Kind kind;
    std::vector<PathEntry> path;
    std::string detail; // the missing key, or the description of the wrong value
};

std::string typeName(const json& value)
{
    switch (value.type()) {
    case json::value_t::null:
        return "null";
    case json::value_t::object:
        return "an object";
    case json::value_t::array:
        return "an array";
    case json::value_t::string:
        return "a string";
    case json::value_t::boolean:
        return "a boolean";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
        return "a number";
    default:
        return "an unknown value";
    }
}

// Walks the parsed tree key by key, keeping the path for messages. A
// failure is thrown with a copy of the path, so leaving a key on the way out
// of a failure does not matter.
class Reader {
public:
    RulesFile document(const json& node)
    {
        const auto& object = expectObject(node);
        RulesFile file;
        optionalKey(object, "version", [&](const json& v) { file.version = integer(v); });
        optionalKey(object, "fallback", [&](const json& v) { file.fallback = target(v); });
        optionalKey(object, "cleanLinks", [&](const json& v) { file.cleanLinks = boolean(v); });
        optionalKey(object, "rules", [&](const json& v) {
            const auto& list = expectArray(v);
            for (std::size_t i = 0; i < list.size(); ++i) {
                m_path.emplace_back(i);
                file.rules.push_back(rule(list[i]));
                m_path.pop_back();
            }
        });
        return file;
    }

private:
    // Reads the value of a key that may be missing; null counts as missing.
    template <typename Read> void optionalKey(const json& object, const char* key, Read read)
    {
        const auto it = object.find(key);
        if (it == object.end() || it->is_null())
            return;
        m_path.emplace_back(std::string(key));
        read(*it);
        m_path.pop_back();
    }

    // Reads the value of a key that must be there; null is a wrong value.
    template <typename Read> auto requiredKey(const json& object, const char* key, Read read)
    {
        const auto it = object.find(key);
        if (it == object.end())
            throw Failure{Failure::Kind::keyMissing, m_path, key};
        m_path.emplace_back(std::string(key));
        if (it->is_null())
            wrong("expected a value but found null");
        auto value = read(*it);
        m_path.pop_back();
        return value;
    }

    [[noreturn]] void wrong(std::string description)
    {
        throw Failure{Failure::Kind::wrongValue, m_path, std::move(description)};
    }

    [[noreturn]] void wrongType(const char* expected, const json& found)
    {
        wrong(std::string("expected ") + expected + " but found " + typeName(found));
    }

    const json& expectObject(const json& node)
    {
        if (!node.is_object())
            wrongType("an object", node);
        return node;
    }

    const json& expectArray(const json& node)
    {
        if (!node.is_array())
            wrongType("an array", node);
        return node;
    }

    std::int64_t integer(const json& node)
    {
        if (node.is_number_unsigned()) {
            const auto value = node.get<std::uint64_t>();
            if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                return static_cast<std::int64_t>(value);
            wrong("the number " + node.dump() + " does not fit in an integer");
        }
        if (node.is_number_integer())
            return node.get<std::int64_t>();
        if (node.is_number_float()) {
            // 1.0 is an integer written with a fraction; 1.5 is not.
            const double value = node.get<double>();
            if (std::trunc(value) == value && std::fabs(value) < 9.2e18)
                return static_cast<std::int64_t>(value);
            wrong("the number " + node.dump() + " is not an integer");
        }
        wrongType("an integer", node);
    }

    bool boolean(const json& node)
    {
        if (!node.is_boolean())
            wrongType("a boolean", node);
        return node.get<bool>();
    }

    std::string string(const json& node)
    {
        if (!node.is_string())
            wrongType("a string", node);
        return node.get<std::string>();
    }

    Target target(const json& node)
    {
        const auto& object = expectObject(node);
        Target t;
        t.app = requiredKey(object, "app", [&](const json& v) { return string(v); });
        optionalKey(object, "profile", [&](const json& v) { t.profile = string(v); });
        return t;
    }

    Match match(const json& node)
    {
        const auto& object = expectObject(node);
        Match m;
        m.kind = requiredKey(object, "kind", [&](const json& v) {
            const auto kind = string(v);
            if (kind == "any")
                return Match::Kind::any;
            if (kind == "domains")
                return Match::Kind::domains;
            if (kind == "patterns")
                return Match::Kind::patterns;
            wrong("kind must be any, domains or patterns, not " + kind);
        });
        optionalKey(object, "values", [&](const json& v) {
            const auto& list = expectArray(v);
            std::vector<std::string> values;
            for (std::size_t i = 0; i < list.size(); ++i) {
                m_path.emplace_back(i);
                values.push_back(string(list[i]));
                m_path.pop_back();
            }
            if (m.kind != Match::Kind::any)
                m.values = std::move(values);
        });
        return m;
    }

    Rule rule(const json& node)
    {
        const auto& object = expectObject(node);
        Rule r;
        r.from = Rule::anyApp;
        optionalKey(object, "id", [&](const json& v) { r.id = string(v); });
        optionalKey(object, "from", [&](const json& v) { r.from = string(v); });
        optionalKey(object, "match", [&](const json& v) { r.match = match(v); });
        r.open = requiredKey(object, "open", [&](const json& v) { return target(v); });
        optionalKey(object, "enabled", [&](const json& v) { r.enabled = boolean(v); });
        optionalKey(object, "bringForward", [&](const json& v) { r.bringForward = boolean(v); });
        optionalKey(object, "newWindow", [&](const json& v) { r.newWindow = boolean(v); });
        return r;
    }

    std::vector<PathEntry> m_path;
};

std::int64_t lineOfOffset(std::string_view bytes, std::size_t offset)
{
    std::int64_t line = 1;
    for (std::size_t i = 0; i < offset && i < bytes.size(); ++i) {
        if (bytes[i] == '\n')
            ++line;
    }
    return line;
}

json targetJson(const Target& target)
{
    json out = json::object();
    out["app"] = target.app;
    if (target.profile)
        out["profile"] = *target.profile;
    return out;
}

json matchJson(const Match& match)
{
    json out = json::object();
    switch (match.kind) {
    case Match::Kind::any:
        out["kind"] = "any";
        return out;
    case Match::Kind::domains:
        out["kind"] = "domains";
        break;
    case Match::Kind::patterns:
        out["kind"] = "patterns";
        break;
    }
    out["values"] = json::array();
    for (const auto& value : match.values)
        out["values"].push_back(value);
    return out;
}

} // namespace

Expected<RulesFile, RulesFileError> decode(std::string_view bytes)
{
    // Text from outside is checked to be UTF-8 where it enters, and the
    // user is told that this is what is wrong, with the line where it starts.
    if (!Text::isValidUtf8(bytes))
        return unexpected(RulesFileError{lineOfOffset(bytes, Text::validUtf8Prefix(bytes)), "Not valid UTF-8 text"});

    json tree;
    try {
        tree = json::parse(bytes.begin(), bytes.end());
    } catch (const json::parse_error& error) {
        return unexpected(RulesFileError{lineNumber(error.what()), "Not valid JSON"});
    } catch (const std::exception&) {
        return unexpected(RulesFileError{std::nullopt, "Not valid JSON"});
    }

    try {
        return Reader().document(tree);
    } catch (const Failure& failure) {
        if (failure.kind == Failure::Kind::keyMissing)
            return unexpected(
                RulesFileError{std::nullopt, place(failure.path) + " is missing \u201c" + failure.detail + "\u201d"});
        return unexpected(RulesFileError{std::nullopt, place(failure.path) + ": " + failure.detail});
    } catch (const std::exception&) {
        return unexpected(RulesFileError{std::nullopt, "Couldn\u2019t read the rules"});
    }
}

std::optional<std::string> encode(const RulesFile& file)
{
    json rules = json::array();
    for (const auto& rule : file.rules) {
        json r = json::object();
        r["id"] = rule.id;
        r["from"] = rule.from;
        r["match"] = matchJson(rule.match);
        r["open"] = targetJson(rule.open);
        r["enabled"] = rule.enabled;
        r["bringForward"] = rule.bringForward;
        r["newWindow"] = rule.newWindow;
        rules.push_back(std::move(r));
    }
    json document = json::object();
    document["version"] = file.version;
    document["fallback"] = targetJson(file.fallback);
    document["cleanLinks"] = file.cleanLinks;
    document["rules"] = std::move(rules);
    try {
        // json::object keeps its keys sorted; slashes are never escaped.
        return document.dump(2, ' ', false, json::error_handler_t::strict);
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

std::string place(const std::vector<PathEntry>& path)
{
    if (path.empty())
        return "The file";
    std::string out;
    const auto append = [&out](const std::string& text) {
        if (!out.empty())
            out += ", ";
        out += text;
    };
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (const auto* key = std::get_if<std::string>(&path[i])) {
            if (*key == "rules" && i + 1 < path.size() && std::holds_alternative<std::size_t>(path[i + 1])) {
                append("Rule " + std::to_string(std::get<std::size_t>(path[i + 1]) + 1));
                ++i;
            } else {
                append(*key);
            }
        } else {
            append("item " + std::to_string(std::get<std::size_t>(path[i]) + 1));
        }
    }
    return out;
}

std::optional<std::int64_t> lineNumber(std::string_view message)
{
    for (std::size_t at = message.find("line "); at != std::string_view::npos; at = message.find("line ", at + 1)) {
        std::size_t end = at + 5;
        while (end < message.size() && message[end] >= '0' && message[end] <= '9')
            ++end;
        if (end == at + 5)
            continue;
        std::int64_t value = 0;
        for (std::size_t i = at + 5; i < end; ++i) {
            const int digit = message[i] - '0';
            if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10)
                return std::nullopt;
            value = value * 10 + digit;
        }
        return value;
    }
    return std::nullopt;
}

} // namespace quarn::RulesCoding
