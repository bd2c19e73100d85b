#pragma once

#include <ctime>
#include <memory>

class Serializer;
class TavAddress;

// Where the calendar clock gets its time: the host's local time, or a pinned clock that
// advances only when told (headless runs, tests).
class DeviceClock {
public:
    virtual ~DeviceClock() = default;
    // The broken-down time now.
    virtual std::tm now() const = 0;
    // A state was loaded whose clock read now at its slice: a clock of emulated time goes on
    // from there; the host's clock keeps the host's time.
    virtual void resume(const std::tm& /*now*/) {}
};

class SystemClock : public DeviceClock {
public:
    std::tm now() const override;
};

// Starts at a given calendar time and moves only by advance(); no time zone applies.
class PinnedClock : public DeviceClock {
public:
    explicit PinnedClock(const std::tm& start);
    std::tm now() const override;
    void advance(long seconds) { t += seconds; }
    void set(const std::tm& time);
    void resume(const std::tm& time) override { set(time); }

private:
    std::time_t t = 0;
};

// The calendar clock: copies the clock's time into device RAM at 0x390 once a second and
// answers the BIOS's BCD queries from its last update.
class WatchDT {
public:
    static constexpr unsigned long fieldsAddress = 0x390;
    static constexpr int fieldCount = 7; // year, month, day, weekday, hour, minute, second

    // clock null: the host's local time.
    WatchDT(TavAddress* systemAddress, std::unique_ptr<DeviceClock> clock = nullptr);

    void setClock(std::unique_ptr<DeviceClock> clock);
    DeviceClock& getClock() const { return *clock; }
    void updateWatchDT();

    int getYear() const { return time.tm_year + 1900; }
    int getMonth() const { return time.tm_mon + 1; }
    int getMDay() const { return time.tm_mday; }
    int getWDay() const { return time.tm_wday; }
    int getHour() const { return time.tm_hour; }
    int getMin() const { return time.tm_min; }
    int getSec() const { return time.tm_sec; }
    unsigned long getYearBcd() const { return toBcd(getYear()); }
    unsigned long getMonthBcd() const { return toBcd(getMonth()); }
    unsigned long getMDayBcd() const { return toBcd(getMDay()); }
    unsigned long getHourBcd() const { return toBcd(getHour()); }
    unsigned long getMinBcd() const { return toBcd(getMin()); }
    unsigned long getSecBcd() const { return toBcd(getSec()); }

    // Saves or loads the time of the last update, which the BIOS queries answer from.
    void serialize(Serializer& s);

    // The six lowest decimal digits of n, one per nibble.
    static unsigned long toBcd(int n);

private:
    TavAddress* systemAddress;
    std::unique_ptr<DeviceClock> clock;
    std::tm time{};
};
