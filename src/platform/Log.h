#pragma once

// The system log: lines at a level, under the program's subsystem and a
// category. Messages are made from printf-style formats whose placeholders
// say how private each argument is, so that a link or a path written with
// "%{private}s" never reaches the log while "%{public}s" shows as it is.
//
// Placeholders: %{public}s, %{private}s, %s (private: texts are hidden unless
// marked public), %d %i %u %x %ld %lld ... (numbers are shown unless marked
// private; flags, widths and zero padding as printf), %{bool}d ("true" or
// "false"), %f %g (floating point), %%.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace quarn {

enum class LogLevel { debug, info, notice, error, fault };

// The text of a level in a log line: "debug", "info", "notice", "error", "fault".
std::string_view logLevelName(LogLevel level);

// One argument of a log message: a text, an integer or a floating-point number.
class LogArgument {
public:
    LogArgument(std::string_view text)
        : m_value(std::string(text))
    {
    }
    LogArgument(const std::string& text)
        : m_value(text)
    {
    }
    LogArgument(const char* text)
        : m_value(std::string(text ? text : "(null)"))
    {
    }
    template <typename T>
    requires std::is_integral_v<T> LogArgument(T value)
        : m_value(static_cast<std::int64_t>(value))
    {
    }
    LogArgument(double value)
        : m_value(value)
    {
    }

    const std::variant<std::string, std::int64_t, double>& value() const { return m_value; }

private:
    std::variant<std::string, std::int64_t, double> m_value;
};

class Log {
public:
    // Every line goes under the release build's bundle identifier, the debug
    // build's included, so one filter finds both.
    static constexpr std::string_view subsystem = "app.quarn.Quarn";

    virtual ~Log() = default;

    void write(LogLevel level, std::string_view category, std::string_view format,
        std::initializer_list<LogArgument> arguments = {});

    // The message of `format` with its arguments; private ones read "<private>".
    // A placeholder without an argument prints nothing; arguments left over are
    // ignored.
    static std::string format(std::string_view format, std::span<const LogArgument> arguments);

protected:
    // Records one finished message. May be called from any thread.
    virtual void record(LogLevel level, std::string_view category, std::string_view message) = 0;
};

// A log with its category fixed, as each part of the program keeps one.
class Logger {
public:
    Logger(Log* log, std::string category)
        : m_log(log)
        , m_category(std::move(category))
    {
    }

    const std::string& category() const { return m_category; }

    void debug(std::string_view format, std::initializer_list<LogArgument> arguments = {}) const
    {
        write(LogLevel::debug, format, arguments);
    }
    void info(std::string_view format, std::initializer_list<LogArgument> arguments = {}) const
    {
        write(LogLevel::info, format, arguments);
    }
    // The default level.
    void notice(std::string_view format, std::initializer_list<LogArgument> arguments = {}) const
    {
        write(LogLevel::notice, format, arguments);
    }
    void error(std::string_view format, std::initializer_list<LogArgument> arguments = {}) const
    {
        write(LogLevel::error, format, arguments);
    }
    void fault(std::string_view format, std::initializer_list<LogArgument> arguments = {}) const
    {
        write(LogLevel::fault, format, arguments);
    }

    void write(LogLevel level, std::string_view format, std::initializer_list<LogArgument> arguments) const
    {
        if (m_log)
            m_log->write(level, m_category, format, arguments);
    }

private:
    Log* m_log;
    std::string m_category;
};

} // namespace quarn
