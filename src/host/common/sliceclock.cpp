#include "host/common/sliceclock.h"

#include "main/taviko.h"

#include <cstdio>

SliceClock::SliceClock(const std::tm& startTime, const Taviko& machine) : machine(machine) {
    std::tm t = startTime;
    start = ::timegm(&t); // no time zone: the device shows the time as given
}

std::tm SliceClock::now() const {
    const std::time_t t = start + static_cast<std::time_t>(machine.getSliceCount() / 64);
    std::tm out{};
    ::gmtime_r(&t, &out);
    return out;
}

void SliceClock::resume(const std::tm& time) {
    std::tm t = time;
    start = ::timegm(&t) - static_cast<std::time_t>(machine.getSliceCount() / 64);
}

std::string SliceClock::format(const std::tm& t) {
    char text[80]; // room for any int in each field, as GCC checks

    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

bool SliceClock::parse(const std::string& text, std::tm* out) {
    std::tm t{};
    char tail = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &t.tm_year, &t.tm_mon, &t.tm_mday,
                    &t.tm_hour, &t.tm_min, &t.tm_sec, &tail) != 6) {
        return false;
    }
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    std::tm check = t;
    const std::time_t seconds = ::timegm(&check);
    std::tm back{};
    ::gmtime_r(&seconds, &back);
    // A day or a time out of range comes back changed.
    if (back.tm_year != t.tm_year || back.tm_mon != t.tm_mon || back.tm_mday != t.tm_mday ||
        back.tm_hour != t.tm_hour || back.tm_min != t.tm_min || back.tm_sec != t.tm_sec) {
        return false;
    }
    *out = back;
    return true;
}
