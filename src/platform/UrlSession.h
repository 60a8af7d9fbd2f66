#pragma once

// Fetching from the web for the program's own updates: a data request or a
// download to a file. Every request goes out without cache, cookies or
// credentials, names the program as its user agent, and gives up after 30 s
// without progress. Only an HTTP answer of status 200 counts as success.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace quarn {

// Why a request failed.
struct UrlError {
    // The status of an answer other than 200: 0 when the answer was not an
    // HTTP answer. None when no answer came (`description` says why).
    std::optional<int> status{};
    // The system's own words for what went wrong.
    std::string description{};

    bool operator==(const UrlError&) const = default;
};

class UrlSession {
public:
    // The user agent every request names.
    static constexpr const char* userAgent = "Quarn";
    // How long a request may go without progress before it fails.
    static constexpr int timeoutSeconds = 30;

    // The body, or why there is none.
    using DataResult = std::variant<std::string, UrlError>;
    using DataCompletion = std::function<void(DataResult)>;
    // None on success.
    using DownloadCompletion = std::function<void(std::optional<UrlError>)>;

    virtual ~UrlSession() = default;

    // GET `url` and hand its body to `completion` on the main thread.
    virtual void data(const std::string& url, DataCompletion completion) = 0;
    // GET `url` into `file`, which holds the whole body once `completion`
    // reports success on the main thread. A failed download leaves `file`
    // as it was.
    virtual void download(const std::string& url, const std::filesystem::path& file, DownloadCompletion completion) = 0;
};

} // namespace quarn
