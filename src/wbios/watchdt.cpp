/*
 * Reads a calendar time from an exchangeable clock, keeps it as the last update and copies it into
 * device memory. The getters answer from that kept time, so they change only with updateWatchDT or
 * a load.
 */
#include "wbios/watchdt.h"

#include "base/serializer.h"

#include "base/require.h"
#include "memory/tavaddress.h"

std::tm SystemClock::now() const {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

PinnedClock::PinnedClock(const std::tm& start) {
    set(start);
}

void PinnedClock::set(const std::tm& time) {
    std::tm copy = time;
    // Takes the fields as UTC, which gmtime_r in now() undoes, so no zone shifts them. timegm
    // normalises its argument, hence the copy.
    t = timegm(&copy);
}

std::tm PinnedClock::now() const {
    std::tm out{};
    gmtime_r(&t, &out);
    return out;
}

WatchDT::WatchDT(TavAddress* systemAddress, std::unique_ptr<DeviceClock> c)
    : systemAddress(systemAddress), clock(c ? std::move(c) : std::make_unique<SystemClock>()) {
    velmoRequire(systemAddress != nullptr, "wbios/watchdt", "systemAddress");
    updateWatchDT();
}

void WatchDT::setClock(std::unique_ptr<DeviceClock> c) {
    clock = c ? std::move(c) : std::make_unique<SystemClock>();
    updateWatchDT();
}

void WatchDT::updateWatchDT() {
    time = clock->now();
    const int fields[fieldCount] = {getYear(), getMonth(), getMDay(), getWDay(),
                                    getHour(), getMin(),   getSec()};
    // One 16-bit word per field: the hour, at i = 4, goes to 0x398.
    for (int i = 0; i < fieldCount; ++i) {
        systemAddress->memory->write16(fieldsAddress + 2 * i,
                                       static_cast<unsigned short>(fields[i]));
    }
}

unsigned long WatchDT::toBcd(int n) {
    unsigned long bcd = 0;
    unsigned long v = n < 0 ? 0 : static_cast<unsigned long>(n);
    // 2024 gives 0x2024, lowest digit first. Negative numbers count as 0, and digits above the
    // sixth are dropped: 1234567 gives 0x234567.
    for (int digit = 0; digit < 6; ++digit) {
        bcd |= (v % 10) << (4 * digit);
        v /= 10;
    }
    return bcd;
}

void WatchDT::serialize(Serializer& s) {
    // Works on a copy, so a refused state leaves the last update as it was.
    std::tm loaded = time;
    for (int* field : {&loaded.tm_year, &loaded.tm_mon, &loaded.tm_mday, &loaded.tm_wday,
                       &loaded.tm_hour, &loaded.tm_min, &loaded.tm_sec, &loaded.tm_yday}) {
        s.integer(*field);
    }
    // Month counts from 0, and second 60 is a leap second. tm_year -1900 is the year 0.
    if (loaded.tm_year < -1900 || loaded.tm_year > 100000 || loaded.tm_mon < 0 ||
        loaded.tm_mon > 11 || loaded.tm_mday < 1 || loaded.tm_mday > 31 || loaded.tm_wday < 0 ||
        loaded.tm_wday > 6 || loaded.tm_hour < 0 || loaded.tm_hour > 23 || loaded.tm_min < 0 ||
        loaded.tm_min > 59 || loaded.tm_sec < 0 || loaded.tm_sec > 60) {
        throw StateException("a calendar time that is none");
    }
    time = loaded;
}
