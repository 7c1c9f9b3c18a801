/*
 * Turns ISO 8601 text into a UTC second count plus an offset and back, and reads the system clock.
 * Parsing keeps the offset beside the UTC count, and formatting adds it again to print local time.
 */
#include "platform/time/DateTime.h"

#include <date/date.h>

#include <chrono>
#include <sstream>

std::optional<DateTime> DateTime::Parse(const std::string& text) {
    std::istringstream in(text);
    date::sys_seconds tp;
    std::chrono::minutes offset{0};
    // %Ez accepts +hh:mm; the parsed time point is already shifted to UTC.
    in >> date::parse("%Y-%m-%dT%H:%M:%S%Ez", tp, offset);
    if (in.fail()) {
        // The first attempt may have consumed text and left `in` failed, so the Z form starts over
        // on a fresh stream.
        std::istringstream in2(text);
        in2 >> date::parse("%Y-%m-%dT%H:%M:%SZ", tp);
        if (in2.fail() || in2.peek() != std::char_traits<char>::eof()) return std::nullopt;
        return DateTime{tp.time_since_epoch().count(), 0};
    }
    if (in.peek() != std::char_traits<char>::eof()) return std::nullopt;
    return DateTime{tp.time_since_epoch().count(), static_cast<int>(offset.count())};
}

std::string DateTime::ToString() const {
    date::sys_seconds tp{std::chrono::seconds(unixSeconds + offsetMinutes * 60)};
    std::string s = date::format("%Y-%m-%dT%H:%M:%S", tp);
    // The sign is split off first because `/` and `%` would keep it: -90 gives '-', 90 / 60 = 1
    // and 90 % 60 = 30, printed as -01:30.
    int off = offsetMinutes;
    char sign = off < 0 ? '-' : '+';
    if (off < 0) off = -off;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%c%02d:%02d", sign, off / 60, off % 60);
    return s + buf;
}

DateTime SystemClock::UtcNow() const {
    auto now = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
    return {now.time_since_epoch().count(), 0};
}
