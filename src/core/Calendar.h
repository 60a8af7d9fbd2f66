#pragma once

// Calendar days in one time zone: the year, month and day of a moment, the
// first moment of a day and moving by whole days, all by the zone's wall
// clock, so that a day of 23 or 25 hours is still one day.

#include "core/Date.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quarn {

// A day of the proleptic Gregorian calendar.
struct CalendarDay {
    int year = 0;
    int month = 0; // 1 to 12
    int day = 0; // 1 to 31

    bool operator==(const CalendarDay&) const = default;
};

// A Gregorian calendar in a time zone. Cheap to copy; safe to use from
// several threads at once.
class Calendar {
public:
    // The zone this machine is set to.
    static Calendar current();
    // A zone by its name, such as "Europe/Berlin"; none for a name the zone
    // data does not know.
    static std::optional<Calendar> named(std::string_view zone);

    // The zone's name.
    const std::string& zone() const;

    // The day `date` falls on in this zone.
    CalendarDay day(Date date) const;

    // The first moment of the day `date` falls on. When the zone's clocks
    // skip midnight that is the moment they land on. None when it lies
    // outside the range of `Date`.
    std::optional<Date> startOfDay(Date date) const;

    // The same wall-clock time `days` days later (earlier for a negative
    // count). A time the clocks skip on that day moves on by the length of
    // the skip; a time that comes twice is the first of them. None when the
    // result lies outside the range of `Date`.
    std::optional<Date> addingDays(int days, Date date) const;

    // Calendars are equal when they are in the same zone.
    bool operator==(const Calendar& other) const { return zone() == other.zone(); }

private:
    struct Zone;
    explicit Calendar(std::shared_ptr<const Zone> zone);
    std::shared_ptr<const Zone> m_zone;
};

} // namespace quarn
