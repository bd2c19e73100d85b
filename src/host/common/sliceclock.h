#pragma once

#include "wbios/watchdt.h"

#include <cstdint>
#include <ctime>
#include <string>

class Taviko;

// A calendar clock that follows emulated time: the given time at slice 0, then a second for
// every 64 slices the machine has run, whatever the host's clock does. Headless runs and
// recordings use it, so a replay sees the clock the recording saw.
class SliceClock : public DeviceClock {
public:
    // machine stays with the caller.
    SliceClock(const std::tm& start, const Taviko& machine);
    std::tm now() const override;
    // Goes on from now at the machine's slice count (loaded with the state).
    void resume(const std::tm& now) override;

    // "YYYY-MM-DD HH:MM:SS" of t, and back; false for a text that is not one.
    static std::string format(const std::tm& t);
    static bool parse(const std::string& text, std::tm* out);

private:
    std::time_t start;
    const Taviko& machine;
};
