#include "host/common/speedmeter.h"

#include <algorithm>

namespace {
constexpr double slicesPerSecond = 64.0;
}

void SpeedMeter::reset() {
    samples.clear();
    measured.reset();
}

void SpeedMeter::sample(int64_t nowMs, uint64_t slices) {
    if (!samples.empty() && (slices < samples.back().slices || nowMs < samples.back().ms)) {
        reset(); // a new program counts from 0, or the clock stepped back
    }
    samples.push_back({nowMs, slices});
    // Keep the newest sample that is at least a window old, and everything after it.
    while (samples.size() > 1 && nowMs - samples[1].ms >= windowMs) {
        samples.erase(samples.begin());
    }
    const Sample& first = samples.front();
    const int64_t span = nowMs - first.ms;
    if (span >= windowMs * 9 / 10) {
        measured = static_cast<double>(slices - first.slices) / slicesPerSecond * 1000.0 /
                   static_cast<double>(span);
    }
}
