/*
 * Reads and writes the key-value text of desktop entry files: it escapes and unescapes values,
 * quotes Exec arguments, parses the [Desktop Entry] group into a map, splits Exec into a Command,
 * and finds entry files by desktop id. read hands the file's text to parse, and parseExec's
 * Command is what programAt and ownArguments then look into. Localized values come from the locale
 * names that localeNames builds out of LANGUAGE, LC_ALL, LC_MESSAGES and LANG, most specific
 * first.
 */
#include "platform/linux/xdg/DesktopEntry.h"

#include "core/Ascii.h"
#include "platform/linux/files/BundleFiles.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace quarn::DesktopEntry {
namespace {

// What a line of the file has around its values.
constexpr std::string_view blanks = " \t\r";

} // namespace

// Undoes unescapeValue. A space becomes \s only at the start, because parse trims leading blanks
// off values: " a b" becomes "\sa b".
std::string escapeValue(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case ' ':
            out += i == 0 ? "\\s" : " ";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A lone trailing backslash and unknown escapes stay as written, so "a\q" stays "a\q"; list relies
// on this to see "\;".
std::string unescapeValue(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        // The pre-increment consumes the escaped character so the loop does not read it again.
        const char next = text[++i];
        switch (next) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            out += '\\';
            out += next;
        }
    }
    return out;
}

std::string quoteArgument(std::string_view argument)
{
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    if (!argument.empty() && argument.find_first_of(reserved) == std::string_view::npos) {
        std::string bare;
        for (const char c : argument)
            bare += c == '%' ? std::string("%%") : std::string(1, c);
        return bare;
    }
    std::string out = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        if (c == '%')
            out += '%';
        out += c;
    }
    out += '"';
    return out;
}

// With no wanted keys, parse keeps every key of the group.
std::optional<std::map<std::string, std::string>> read(const std::filesystem::path& file)
{
    return read(file, {});
}

std::optional<std::map<std::string, std::string>> read(
    const std::filesystem::path& file, const std::vector<std::string_view>& wanted)
{
    // The size limit is effectively unbounded. When the file can't be read, the result is none,
    // not an empty map.
    const auto content = BundleFiles::readFile(file, std::numeric_limits<std::size_t>::max() - 1);
    if (!content)
        return std::nullopt;
    return parse(*content, wanted);
}

std::map<std::string, std::string> parse(std::string_view content, const std::vector<std::string_view>& wanted)
{
    // Locale suffixes are cut off before matching, so wanting "Name" also keeps "Name[de]".
    const auto isWanted = [&](std::string_view key) {
        if (wanted.empty())
            return true;
        const auto bracket = key.find('[');
        if (bracket != std::string_view::npos)
            key = key.substr(0, bracket);
        return std::find(wanted.begin(), wanted.end(), key) != wanted.end();
    };
    std::map<std::string, std::string> keys;
    bool inGroup = false;
    // The final line counts even without a newline, and a CR before the newline is trimmed as a
    // blank.
    for (std::string_view rest(content); !rest.empty();) {
        const auto end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const std::string_view text = Ascii::trimmed(line, blanks);
        if (text.empty() || text.front() == '#')
            continue;
        if (text.front() == '[') {
            // Only keys between a [Desktop Entry] header and the next group header are kept, and
            // keys before any header are skipped. If the group appears again, its keys still lose
            // to earlier ones.
            inGroup = text == "[Desktop Entry]";
            continue;
        }
        const auto equals = text.find('=');
        // Lines with no '=' are skipped.
        if (!inGroup || equals == std::string_view::npos)
            continue;
        const std::string_view key = Ascii::trimmed(text.substr(0, equals), blanks);
        // The first occurrence of a key is the one that counts.
        if (isWanted(key) && !keys.contains(std::string(key)))
            keys.emplace(std::string(key), unescapeValue(Ascii::trimmed(text.substr(equals + 1), blanks)));
    }
    return keys;
}

std::optional<Command> parseExec(std::string_view exec)
{
    // takesArguments marks %f, %F, %u or %U, and takesSeveral marks %U alone. hadCode marks any
    // other dropped field code.
    struct Word {
        std::string text;
        bool quoted = false; // "" is an argument, though empty
        bool hadCode = false;
        bool takesArguments = false;
        bool takesSeveral = false;
    };
    std::vector<Word> words;
    std::optional<Word> word;
    bool inQuotes = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        // Outside quotes a blank ends the word. A run of blanks makes no empty words, because a
        // word is only started by a non-blank character.
        if (!inQuotes && (c == ' ' || c == '\t')) {
            if (word)
                words.push_back(std::move(*word));
            word.reset();
            continue;
        }
        if (!word)
            word.emplace();
        // Quotes can open and close mid-word, so a"b c"d is the single word "ab cd".
        if (c == '"') {
            inQuotes = !inQuotes;
            word->quoted = true;
        } else if (inQuotes && c == '\\' && i + 1 < exec.size()
            && std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos) {
            word->text += exec[++i];
        } else if (c == '%') {
            // A % at the very end reads the code '\0', which counts as a dropped code.
            const char code = i + 1 < exec.size() ? exec[++i] : '\0';
            if (code == '%') {
                word->text += '%';
            } else {
                word->hadCode = true;
                if (code == 'f' || code == 'F' || code == 'u' || code == 'U')
                    word->takesArguments = true;
                if (code == 'U')
                    word->takesSeveral = true;
            }
        } else {
            word->text += c;
        }
    }
    // An unclosed quote makes the whole Exec invalid.
    if (inQuotes)
        return std::nullopt;
    if (word)
        words.push_back(std::move(*word));

    Command command;
    bool placed = false;
    // The first argument code after the program marks where the files go. Words before it are
    // head, words after it are tail, and later argument codes are dropped. The marking word is
    // dropped whole, text included. "app --new %U --flag" gives head {app, --new}, several true
    // and tail {--flag}. A code seen while head is still empty marks nothing.
    for (auto& w : words) {
        if (w.takesArguments) {
            if (!placed && !command.head.empty()) {
                placed = true;
                command.several = w.takesSeveral;
            }
            continue;
        }
        // A word that held only a code, such as %i, vanishes, while "x%c" keeps "x".
        if (w.hadCode && w.text.empty())
            continue;
        (placed ? command.tail : command.head).push_back(std::move(w.text));
    }
    // The result is none when there is no program word, or when it is empty, as with Exec="".
    if (command.head.empty() || command.head.front().empty())
        return std::nullopt;
    return command;
}

// Gives the index in head of the real program. It is 0 unless the first word's file name is env;
// then it moves past words starting with '-' or holding '='. {"env","-i","A=1","app"} gives 3, and
// the index equals head's size when env names no program.
std::size_t programAt(const Command& command)
{
    if (command.head.empty() || std::filesystem::path(command.head.front()).filename() != "env")
        return 0;
    // env [-options] [NAME=value...] program ...
    std::size_t at = 1;
    while (at < command.head.size()
        && (command.head[at].starts_with("-") || command.head[at].find('=') != std::string::npos))
        ++at;
    return at;
}

// Takes the words after the program in head, then the tail; where the files would go is not
// marked. head {env, A=1, app, -n} with tail {--x} gives {-n, --x}.
std::vector<std::string> ownArguments(const Command& command)
{
    const std::size_t program = programAt(command);
    std::vector<std::string> arguments;
    if (program < command.head.size())
        arguments.assign(command.head.begin() + std::ptrdiff_t(program) + 1, command.head.end());
    arguments.insert(arguments.end(), command.tail.begin(), command.tail.end());
    return arguments;
}

// "kde/okular.desktop" relative to its applications folder gives "kde-okular.desktop".
std::string desktopID(const std::filesystem::path& relative)
{
    std::string id = relative.generic_string();
    for (char& c : id) {
        if (c == '/')
            c = '-';
    }
    return id;
}

// The reverse of desktopID. The whole id is tried as a file first. Then, for each dash from the
// left, the prefix is tried as a subfolder and the rest looked up there recursively, with the
// first match winning. Errors from filesystem checks count as not found.
std::optional<std::filesystem::path> fileIn(const std::filesystem::path& folder, std::string_view id)
{
    std::error_code error;
    if (const auto path = folder / std::string(id); std::filesystem::is_regular_file(path, error))
        return path;
    for (auto dash = id.find('-'); dash != std::string_view::npos; dash = id.find('-', dash + 1)) {
        const std::string_view prefix = id.substr(0, dash);
        if (!BundleFiles::isPlainFileName(prefix)
            || !std::filesystem::is_directory(folder / std::string(prefix), error))
            continue;
        if (auto found = fileIn(folder / std::string(prefix), id.substr(dash + 1)))
            return found;
    }
    return std::nullopt;
}

// The locale is the first non-empty one of LC_ALL, LC_MESSAGES and LANG. An unset, C or POSIX
// locale gives no names, and LANGUAGE is then ignored too. Names from LANGUAGE's colon list come
// before the locale's own, and duplicates keep their first place.
std::vector<std::string> localeNames()
{
    const auto variable = [](const char* name) -> std::string_view {
        const char* value = std::getenv(name);
        return value ? std::string_view(value) : std::string_view();
    };
    std::string_view locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = variable(name);
        if (!locale.empty())
            break;
    }
    if (locale.empty() || locale == "C" || locale.starts_with("C.") || locale == "POSIX")
        return {};

    std::vector<std::string> names;
    const auto add = [&](std::string name) {
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(std::move(name));
    };
    // Drops the .encoding, then adds lang_COUNTRY@MODIFIER, lang_COUNTRY, lang@MODIFIER and lang,
    // in that order. "sr_RS.UTF-8@latin" gives sr_RS@latin, sr_RS, sr@latin and sr.
    const auto addVariants = [&](std::string_view full) {
        std::string_view modifier;
        if (const auto at = full.find('@'); at != std::string_view::npos) {
            modifier = full.substr(at);
            full = full.substr(0, at);
        }
        if (const auto dot = full.find('.'); dot != std::string_view::npos)
            full = full.substr(0, dot);
        std::string_view language = full.substr(0, full.find('_'));
        const bool hasCountry = language.size() != full.size();
        if (hasCountry && !modifier.empty())
            add(std::string(full) + std::string(modifier));
        if (hasCountry)
            add(std::string(full));
        if (!modifier.empty())
            add(std::string(language) + std::string(modifier));
        add(std::string(language));
    };
    for (std::string_view rest = variable("LANGUAGE"); !rest.empty();) {
        const auto colon = rest.find(':');
        addVariants(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    addVariants(locale);
    return names;
}

// Returns key[locale] for the first of locales present, else the plain key, else none.
std::optional<std::string> localized(
    const std::map<std::string, std::string>& keys, const std::string& key, const std::vector<std::string>& locales)
{
    for (const auto& locale : locales) {
        if (const auto it = keys.find(key + "[" + locale + "]"); it != keys.end())
            return it->second;
    }
    if (const auto it = keys.find(key); it != keys.end())
        return it->second;
    return std::nullopt;
}

// Splits at unescaped semicolons, with "\;" giving a literal one, and drops empty items.
// "a;;b\;c;" gives {a, "b;c"}, and other backslashes are kept as they are.
std::vector<std::string> list(std::string_view value)
{
    std::vector<std::string> items;
    std::string item;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == ';') {
            item += ';';
            ++i;
        } else if (value[i] == ';') {
            if (!item.empty())
                items.push_back(std::move(item));
            item.clear();
        } else {
            item += value[i];
        }
    }
    if (!item.empty())
        items.push_back(std::move(item));
    return items;
}

} // namespace quarn::DesktopEntry
