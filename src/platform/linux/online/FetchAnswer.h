#pragma once

// What the fetch helper (Contents/Helpers/quarn-fetch) writes on its
// standard output for its one request, and how the program reads it back.
// A first line says how the request went, the body follows:
//
//     ok\n<the body, any bytes>
//     error <status, or - for none> <the description>\n
//
// A download's answer carries no body: the helper wrote the file itself.
// Plain C++: the helper and the program share it.

#include "platform/UrlSession.h"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quarn::FetchAnswer {

inline std::string encode(const UrlError& error)
{
    std::string description = error.description;
    for (char& c : description) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    return "error " + (error.status ? std::to_string(*error.status) : std::string("-")) + " " + description + "\n";
}

inline std::string encode(const UrlSession::DataResult& result)
{
    if (const auto* error = std::get_if<UrlError>(&result))
        return encode(*error);
    return "ok\n" + std::get<std::string>(result);
}

inline std::string encode(const std::optional<UrlError>& result)
{
    return result ? encode(*result) : "ok\n";
}

// What an answer that is none of the above stands for (the helper ended
// midway, or is not this build's).
inline UrlError noAnswer()
{
    return {std::nullopt, "The fetch helper gave no answer."};
}

// The result an answer stands for.
inline UrlSession::DataResult decode(std::string_view answer)
{
    const UrlError unreadable = noAnswer();
    if (answer.starts_with("ok\n"))
        return std::string(answer.substr(3));
    if (!answer.starts_with("error ") || !answer.ends_with('\n'))
        return unreadable;
    std::string_view rest = answer.substr(6, answer.size() - 7);
    if (rest.find('\n') != std::string_view::npos)
        return unreadable;
    const std::size_t space = rest.find(' ');
    if (space == std::string_view::npos)
        return unreadable;
    const std::string_view status = rest.substr(0, space);
    UrlError error{std::nullopt, std::string(rest.substr(space + 1))};
    if (status != "-") {
        int value = 0;
        const auto [end, failure] = std::from_chars(status.data(), status.data() + status.size(), value);
        if (failure != std::errc() || end != status.data() + status.size())
            return unreadable;
        error.status = value;
    }
    return error;
}

} // namespace quarn::FetchAnswer
