#pragma once

// Times and numbers as the user's locale writes them, in the time zone of a
// calendar: the settings pages' captions name moments and counts this way.

#include "core/Calendar.h"
#include "core/Date.h"

#include <cstdint>
#include <string>

namespace quarn {

class LocaleTexts {
public:
    // `locale` is an ICU locale name; empty means the user's.
    explicit LocaleTexts(Calendar calendar = Calendar::current(), std::string locale = {});

    const Calendar& calendar() const { return m_calendar; }

    // The short time of day ("9:30 AM").
    std::string time(Date date) const;
    // The abbreviated date and the short time ("Mar 4, 2026, 9:30 AM").
    std::string dateAndTime(Date date) const;
    // The time alone when `date` lies in the day of `now`, else the date too.
    std::string timeOrDateAndTime(Date date, Date now) const;
    // A whole number with the locale's grouping ("1,234").
    std::string integer(std::int64_t value) const;

private:
    std::string format(Date date, bool withDate) const;

    Calendar m_calendar;
    std::string m_locale;
};

} // namespace quarn
