// Seeding from the local clock: TZ converts it when set; unset, it counts as
// Japan Standard Time.
#include <gtest/gtest.h>

#include <ctime>

#include "core.h"
#include "support.h"

namespace {

// Sets or unsets TZ for one test and puts the old value back.
class ZoneSetting {
public:
    explicit ZoneSetting(const char* zone) {
        if (const char* old = std::getenv("TZ")) saved_ = old;
        set(zone);
    }
    ~ZoneSetting() { set(saved_ ? saved_->c_str() : nullptr); }
    ZoneSetting(const ZoneSetting&) = delete;
    ZoneSetting& operator=(const ZoneSetting&) = delete;

private:
    static void set(const char* zone) {
        if (zone)
            setenv("TZ", zone, 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::optional<std::string> saved_;
};

struct LocalCase {
    const char* zone;  // nullptr: TZ unset
    int year, month, day, hour, minute, second, daylight;
    std::int64_t expected;
};

zek::LocalClock clockOf(const LocalCase& c) {
    zek::LocalClock clock{};
    clock.local.tm_year = c.year - 1900;
    clock.local.tm_mon = c.month - 1;
    clock.local.tm_mday = c.day;
    clock.local.tm_hour = c.hour;
    clock.local.tm_min = c.minute;
    clock.local.tm_sec = c.second;
    clock.local.tm_isdst = c.daylight;
    clock.tzSet = c.zone != nullptr;
    return clock;
}

TEST(Seeding, LocalTimeConvertsByTzOrAsJapanTime) {
    const LocalCase cases[] = {
        // 12:34:56 local is 03:34:56 UTC in Japan, whatever the machine's zone.
        {nullptr, 2024, 3, 10, 12, 34, 56, 0, 1710041696},
        {nullptr, 2000, 1, 1, 8, 59, 59, 0, 946684799},
        {"UTC", 2024, 3, 10, 12, 34, 56, 0, 1710074096},
        {"JST-9", 2024, 3, 10, 12, 34, 56, 0, 1710041696},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 2024, 7, 1, 12, 0, 0, 1, 1719828000},
        // The repeated hour when New York leaves summer time: the reported flag decides.
        {"EST5EDT,M3.2.0,M11.1.0", 2024, 11, 3, 1, 30, 0, 1, 1730611800},
        {"EST5EDT,M3.2.0,M11.1.0", 2024, 11, 3, 1, 30, 0, 0, 1730615400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone ? c.zone : "TZ unset");
        ZoneSetting zone(c.zone);
        EXPECT_EQ(zek::calendarSeconds(clockOf(c)), c.expected);
    }
}

TEST(Seeding, SeedIsTheLowSixteenBits) {
    EXPECT_EQ(zek::seedOf(1710041696), 1710041696 % 65536);
    EXPECT_EQ(zek::seedOf(65536 * 3), 0);
    EXPECT_EQ(zek::seedOf(65536 * 3 + 65535), 65535);
}

// The machine's clock, read as the library reads it at load.
std::int64_t expectedNow(std::time_t now, bool tzSet) {
    if (tzSet) return now;
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<std::int64_t>(now) + local.tm_gmtoff - 9 * 3600;
}

TEST(Seeding, ReadsTheMachineClock) {
    for (const char* zone : {static_cast<const char*>(nullptr), "UTC", "EST5EDT,M3.2.0,M11.1.0"}) {
        SCOPED_TRACE(zone ? zone : "TZ unset");
        ZoneSetting setting(zone);
        const std::time_t before = std::time(nullptr);
        const zek::LocalClock clock = zek::readLocalClock();
        const std::time_t after = std::time(nullptr);
        EXPECT_EQ(clock.tzSet, zone != nullptr);
        const std::int64_t seconds = zek::calendarSeconds(clock);
        EXPECT_GE(seconds, expectedNow(before, clock.tzSet));
        EXPECT_LE(seconds, expectedNow(after, clock.tzSet));
    }
}

TEST(Seeding, LoadedLibrarySeedsItselfFromTheClock) {
    for (const char* zone : {static_cast<const char*>(nullptr), "UTC"}) {
        SCOPED_TRACE(zone ? zone : "TZ unset");
        ZoneSetting setting(zone);
        EXPECT_TRUE(zek::test::aFreshLoadSeedsFromTheClock([&](std::time_t t) { return expectedNow(t, zone); }));
    }
}

}  // namespace
