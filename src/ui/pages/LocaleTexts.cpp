#include "ui/pages/LocaleTexts.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace quarn {

namespace {

icu::Locale localeNamed(const std::string& name)
{
    return name.empty() ? icu::Locale::getDefault() : icu::Locale(name.c_str());
}

std::string utf8(const icu::UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace

LocaleTexts::LocaleTexts(Calendar calendar, std::string locale)
    : m_calendar(std::move(calendar))
    , m_locale(std::move(locale))
{
}

std::string LocaleTexts::time(Date date) const
{
    return format(date, false);
}

std::string LocaleTexts::dateAndTime(Date date) const
{
    return format(date, true);
}

std::string LocaleTexts::timeOrDateAndTime(Date date, Date now) const
{
    return format(date, m_calendar.day(date) != m_calendar.day(now));
}

std::string LocaleTexts::integer(std::int64_t value) const
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(localeNamed(m_locale), status));
    if (U_FAILURE(status) || !format)
        return std::to_string(value);
    icu::UnicodeString text;
    format->format(static_cast<int64_t>(value), text);
    return utf8(text);
}

std::string LocaleTexts::format(Date date, bool withDate) const
{
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        withDate ? icu::DateFormat::kMedium : icu::DateFormat::kNone, icu::DateFormat::kShort, localeNamed(m_locale)));
    if (!format)
        return {};
    const std::string& zone = m_calendar.zone();
    format->adoptTimeZone(icu::TimeZone::createTimeZone(
        icu::UnicodeString::fromUTF8(icu::StringPiece(zone.data(), static_cast<int32_t>(zone.size())))));
    icu::UnicodeString text;
    format->format(static_cast<UDate>(secondsSince1970(date) * 1000.0), text);
    return utf8(text);
}

} // namespace quarn
