// Calendar arithmetic, checked against the C library's own calendar.
#include <gtest/gtest.h>

#include <ctime>

#include "util.h"

namespace {

// The C library's view of a date, days after 1 January 1970.
struct LibcDate {
    // Months count from 1 and weekdays from Sunday as 0.
    int year, month, day, weekday;
};

// Works in UTC, where each day has 86400 seconds, so no time zone or clock change can shift the
// date. Day 59 is 1 March 1970, after 31 + 28 days.
LibcDate FromLibc(long long days) {
    const time_t t = (time_t)(days * 86400);
    struct tm tm;
#ifdef _WIN32
    // The Windows function takes its arguments in the opposite order to gmtime_r.
    gmtime_s(&tm, &t);
#else
    gmtime_r(&t, &tm);
#endif
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday};
}

// Inverse of FromLibc: 1 March 1970 gives 59. The fields are read as midnight UTC, so the division
// leaves no remainder, even for the negative times before 1970. mktime would bring in the local
// time zone.
long long LibcDays(int year, int month, int day) {
    struct tm tm = {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
#ifdef _WIN32
    return (long long)_mkgmtime(&tm) / 86400;
#else
    return (long long)timegm(&tm) / 86400;
#endif
}

#ifdef _WIN32
// The Windows C library counts no time before 1970.
const int kLibcFirstYear = 1970;
#else
const int kLibcFirstYear = 1901;
#endif

// Gives the number form that GetIncDay and GetDecDay return: 29 February 2024 becomes 20240229.
int Packed(const LibcDate& d) { return d.year * 10000 + d.month * 100 + d.day; }

TEST(Calendar, DaysOfMonth) {
    // Century years are leap years only when 400 divides them, hence 28 days for 1900 and 2100 but
    // 29 for 2000 and 2400. Months outside 1 to 12 give 0.
    const struct {
        int year, month, days;
    } cases[] = {{1900, 2, 28}, {2000, 2, 29}, {2024, 2, 29}, {2023, 2, 28}, {2100, 2, 28}, {2400, 2, 29},
                 {2023, 1, 31}, {2023, 4, 30}, {2023, 6, 30}, {2023, 7, 31}, {2023, 8, 31}, {2023, 9, 30},
                 {2023, 11, 30}, {2023, 12, 31}, {2023, 0, 0},  {2023, 13, 0}};
    for (const auto& c : cases) EXPECT_EQ(GetDaysOfMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
}

TEST(Calendar, WeekdaysOfKnownDates) {
    EXPECT_EQ(GetWeekDay(2024, 1, 1), 1);
    EXPECT_EQ(GetFirstDayOfMonth(2024, 1), 1);
    // 1 January 2000 was a Saturday; the sum for it is a multiple of 7.
    EXPECT_EQ(GetFirstDayOfMonth(2000, 1), 6);
    EXPECT_EQ(GetWeekDay(2000, 1, 1), 6);
    EXPECT_EQ(GetFirstDayOfMonth(2000, 2), 2);
    EXPECT_EQ(GetWeekDay(2000, 2, 29), 2);
    // A bad month gives -1, because 0 already means Sunday.
    EXPECT_EQ(GetFirstDayOfMonth(2024, 13), -1);
}

TEST(Calendar, WeekdaysMatchTheCLibraryForTwoCenturies) {
    // Every day from 1 January 1901 (1970 where the C library starts
    // there) to 31 December 2099, leap days included.
    const long long first = LibcDays(kLibcFirstYear, 1, 1);
    const long long last = LibcDays(2099, 12, 31);
    // ASSERT ends the walk at the first wrong day; EXPECT could report tens of thousands.
    for (long long days = first; days <= last; ++days) {
        const LibcDate d = FromLibc(days);
        ASSERT_EQ(GetWeekDay(d.year, d.month, d.day), d.weekday) << Packed(d);
        if (d.day == 1) {
            ASSERT_EQ(GetFirstDayOfMonth(d.year, d.month), d.weekday) << Packed(d);
        }
        if (d.month == 12 && d.day == 31) {
            // The day before 1 March is the last of February, so its day number is the month's
            // length: 29 for 2024.
            ASSERT_EQ(GetDaysOfMonth(d.year, 2), FromLibc(LibcDays(d.year, 3, 1) - 1).day) << d.year;
        }
    }
}

TEST(Calendar, FirstDayOfMonthStaysInRangeOnCenturyYears) {
    for (int year : {1600, 1700, 1800, 1900, 2000, 2100, 2400}) {
        for (int month = 1; month <= 12; ++month) {
            // The remainder in C++ keeps the sign of the dividend, so a weekday sum that falls
            // below zero would show up here as a negative day.
            const int day = GetFirstDayOfMonth(year, month);
            EXPECT_GE(day, 0) << year << "-" << month;
            EXPECT_LE(day, 6) << year << "-" << month;
            EXPECT_EQ(day, GetWeekDay(year, month, 1)) << year << "-" << month;
        }
    }
}

TEST(Calendar, DayDifferences) {
    // The result is the second date minus the first. This span holds 29 February 2024, hence 366.
    EXPECT_EQ(DayDiff(2023, 3, 1, 2024, 3, 1), 366);
    EXPECT_EQ(DayDiff(2024, 3, 1, 2023, 3, 1), -366);
    EXPECT_EQ(DayDiff(2023, 3, 1, 2023, 3, 1), 0);
    EXPECT_EQ(DayDiff(1900, 2, 28, 1900, 3, 1), 1);
    EXPECT_EQ(DayDiff(2000, 2, 28, 2000, 3, 1), 2);
    EXPECT_EQ(DayDiff(1999, 12, 31, 2000, 1, 1), 1);
    // 24855 days are 2147472000 seconds, just under the 2147483648 where a signed 32-bit count
    // overflows.
    EXPECT_EQ(DayDiff(1970, 1, 1, 2038, 1, 19), 24855);
}

TEST(Calendar, StepsOverMonthAndYearEnds) {
    EXPECT_EQ(GetIncDay(2023, 12, 31, 1), 20240101);
    EXPECT_EQ(GetDecDay(2024, 3, 1, 1), 20240229);
    EXPECT_EQ(GetDecDay(2023, 3, 1, 1), 20230228);
    EXPECT_EQ(GetIncDay(2100, 2, 28, 1), 21000301);
    EXPECT_EQ(GetDecDay(2000, 1, 1, 1), 19991231);
    EXPECT_EQ(GetIncDay(2024, 5, 17, 0), 20240517);
    // From one base date across three years, both ways, against the C library.
    const long long base = LibcDays(2000, 2, 15);
    // 1100 days reach 19 February 2003 going forward, over the leap day of 2000, and 10 February
    // 1997 going back.
    for (int n = 0; n <= 1100; ++n) {
        const LibcDate later = FromLibc(base + n);
        const LibcDate earlier = FromLibc(base - n);
        ASSERT_EQ(GetIncDay(2000, 2, 15, n), Packed(later)) << n;
        ASSERT_EQ(GetDecDay(2000, 2, 15, n), Packed(earlier)) << n;
        ASSERT_EQ(DayDiff(2000, 2, 15, later.year, later.month, later.day), n);
        ASSERT_EQ(DayDiff(2000, 2, 15, earlier.year, earlier.month, earlier.day), -n);
    }
}

}  // namespace
