#include "platform/Log.h"

#include <cctype>
#include <cstdio>
#include <vector>

namespace quarn {

namespace {

struct Placeholder {
    bool isPublic = false;
    bool isPrivate = false;
    bool isBool = false;
    std::string printfFlags; // flags, width and precision as written
    char conversion = 0;
};

bool isNumberConversion(char c)
{
    return std::string_view("diouxXcfFeEgGaA").find(c) != std::string_view::npos;
}

void readModifiers(std::string_view modifiers, Placeholder& placeholder)
{
    while (!modifiers.empty()) {
        const auto comma = modifiers.find(',');
        auto word = modifiers.substr(0, comma);
        while (!word.empty() && word.front() == ' ')
            word.remove_prefix(1);
        while (!word.empty() && word.back() == ' ')
            word.remove_suffix(1);
        if (word == "public")
            placeholder.isPublic = true;
        else if (word == "private")
            placeholder.isPrivate = true;
        else if (word == "bool")
            placeholder.isBool = true;
        modifiers = comma == std::string_view::npos ? std::string_view() : modifiers.substr(comma + 1);
    }
}

std::int64_t asInteger(const LogArgument& argument)
{
    if (const auto* integer = std::get_if<std::int64_t>(&argument.value()))
        return *integer;
    if (const auto* number = std::get_if<double>(&argument.value()))
        return static_cast<std::int64_t>(*number);
    return 0;
}

double asDouble(const LogArgument& argument)
{
    if (const auto* integer = std::get_if<std::int64_t>(&argument.value()))
        return static_cast<double>(*integer);
    if (const auto* number = std::get_if<double>(&argument.value()))
        return *number;
    return 0;
}

template <typename... Values> std::string printed(const std::string& format, Values... values)
{
    const int size = std::snprintf(nullptr, 0, format.c_str(), values...);
    if (size <= 0)
        return {};
    std::string out(static_cast<std::size_t>(size) + 1, '\0');
    std::snprintf(out.data(), out.size(), format.c_str(), values...);
    out.resize(static_cast<std::size_t>(size));
    return out;
}

std::string render(const Placeholder& placeholder, const LogArgument& argument)
{
    const bool hidden = placeholder.isPrivate || (!placeholder.isPublic && !isNumberConversion(placeholder.conversion));
    if (hidden)
        return "<private>";
    if (const auto* text = std::get_if<std::string>(&argument.value()))
        return *text;
    const char c = placeholder.conversion;
    if (placeholder.isBool)
        return asInteger(argument) != 0 ? "true" : "false";
    if ((c == 'd' || c == 'i') && placeholder.printfFlags.empty())
        return std::to_string(asInteger(argument));
    if (c == 'd' || c == 'i')
        return printed("%" + placeholder.printfFlags + "lld", static_cast<long long>(asInteger(argument)));
    if (c == 'o' || c == 'u' || c == 'x' || c == 'X')
        return printed("%" + placeholder.printfFlags + "ll" + c, static_cast<unsigned long long>(asInteger(argument)));
    if (c == 'c')
        return std::string(1, static_cast<char>(asInteger(argument)));
    if (std::string_view("fFeEgGaA").find(c) != std::string_view::npos)
        return printed("%" + placeholder.printfFlags + c, asDouble(argument));
    // %s or %@ given a number: its plain decimal form.
    if (std::holds_alternative<std::int64_t>(argument.value()))
        return std::to_string(asInteger(argument));
    return printed("%g", asDouble(argument));
}

} // namespace

std::string_view logLevelName(LogLevel level)
{
    switch (level) {
    case LogLevel::debug:
        return "debug";
    case LogLevel::info:
        return "info";
    case LogLevel::notice:
        return "notice";
    case LogLevel::error:
        return "error";
    case LogLevel::fault:
        return "fault";
    }
    return "notice";
}

void Log::write(
    LogLevel level, std::string_view category, std::string_view format, std::initializer_list<LogArgument> arguments)
{
    record(level, category, Log::format(format, std::span(arguments.begin(), arguments.size())));
}

std::string Log::format(std::string_view format, std::span<const LogArgument> arguments)
{
    std::string out;
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        if (c != '%' || i + 1 == format.size()) {
            out += c;
            ++i;
            continue;
        }
        if (format[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        const std::size_t start = i;
        ++i;
        Placeholder placeholder;
        if (format[i] == '{') {
            const auto close = format.find('}', i);
            if (close == std::string_view::npos) {
                out += format.substr(start);
                break;
            }
            readModifiers(format.substr(i + 1, close - i - 1), placeholder);
            i = close + 1;
        }
        while (i < format.size() && std::string_view("-+ #0").find(format[i]) != std::string_view::npos)
            placeholder.printfFlags += format[i++];
        while (i < format.size() && (std::isdigit(static_cast<unsigned char>(format[i])) || format[i] == '.'))
            placeholder.printfFlags += format[i++];
        while (i < format.size() && std::string_view("hlqLjzt").find(format[i]) != std::string_view::npos)
            ++i; // every integer is printed at 64 bits
        if (i == format.size() || std::string_view("diouxXcfFeEgGaAs@").find(format[i]) == std::string_view::npos) {
            // Not a placeholder after all: keep the text as written.
            out += format.substr(start, i - start);
            continue;
        }
        placeholder.conversion = format[i++];
        if (next < arguments.size())
            out += render(placeholder, arguments[next]);
        ++next;
    }
    return out;
}

} // namespace quarn
