#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// The emulation's speed over the last second, from samples of the slice count taken a few
// times a second. Emptied whenever the pace changes (a menu, a new speed, a pause), so that a
// catch-up burst after it is never shown as speed.
class SpeedMeter {
public:
    static constexpr int64_t windowMs = 1000;

    void reset();
    void sample(int64_t nowMs, uint64_t slices);
    // The emulated seconds per host second; none until most of a window has been measured.
    std::optional<double> speed() const { return measured; }

private:
    struct Sample {
        int64_t ms;
        uint64_t slices;
    };
    std::vector<Sample> samples;
    std::optional<double> measured;
};
