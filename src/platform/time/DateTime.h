#pragma once
// Wall-clock dates as the game stores them: ISO 8601 with an offset,
// "2026-12-23T03:13:25+00:00", which reads back exactly.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct DateTime {
    int64_t unixSeconds = 0;  // the instant, UTC
    int offsetMinutes = 0;    // offset of the local form the text was written in

    static std::optional<DateTime> Parse(const std::string& text);
    std::string ToString() const;

    DateTime AddSeconds(double seconds) const {
        return {unixSeconds + static_cast<int64_t>(seconds), offsetMinutes};
    }
    // Seconds from `earlier` to this instant (negative when this is earlier).
    double SecondsSince(const DateTime& earlier) const {
        return static_cast<double>(unixSeconds - earlier.unixSeconds);
    }
    bool operator<(const DateTime& o) const { return unixSeconds < o.unixSeconds; }
    bool operator==(const DateTime& o) const { return unixSeconds == o.unixSeconds; }
};

// The device clock; tests install a fake one.
class IClock {
public:
    virtual ~IClock() = default;
    virtual DateTime UtcNow() const = 0;
};

class SystemClock : public IClock {
public:
    DateTime UtcNow() const override;
};

class FakeClock : public IClock {
public:
    explicit FakeClock(DateTime now) : now_(now) {}
    DateTime UtcNow() const override { return now_; }
    void Set(DateTime now) { now_ = now; }
    void Advance(double seconds) { now_ = now_.AddSeconds(seconds); }

private:
    DateTime now_;
};
