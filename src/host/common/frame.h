#pragma once

#include "main/displaypacing.h"

#include <cstdint>

class Option;

// Keeps the run loop in step with host time: 64 slices a second of 15 or 16 ms, lateness carried
// over to the following slices so the emulated clock does not drift, and display updates skipped
// (at most four in a row) while the loop has fallen behind. Abstract over the host clock.
class Frame : public DisplayPacing {
public:
    static const int defaultFrameTime[64];
    static constexpr int maxConsecutiveSkips = 4;
    static constexpr int onTimeMargin = 10; // up to 10 ms early counts as on time

    // Slice lengths come from option's Common.Speed.TimerSpeed at every startFrame().
    explicit Frame(const Option& option);
    ~Frame() override;
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    // Host time in ms since the clock's zero point, and sleeping.
    virtual unsigned long getMilliSec() = 0;
    virtual void waitMilliSec(unsigned long ms) = 0;

    void startFrame();
    void updateFrameTime();
    // Restarts the time base: time spent before (a dialog) is not caught up.
    void sync();
    // True when the next slice is due; otherwise sleeps for the time still missing.
    bool checkTime();
    // Called after the slice's work: true when its display update is to be skipped.
    bool isFrameUpdateSkip() override;
    void endFrameUpdate() override;
    // The idle loop's sleep.
    void wait();
    // Logs the statistics of the run.
    void endFrame();

    int getFrameNo() const { return frameNo; }
    int getFrameRateTimes1000() const;
    int getGraphicFrameRateTimes1000() const;

    int64_t getLag() const { return lag; }
    int64_t getTotalTime() const { return totalTime; }
    uint32_t getFrameCount() const { return frameCount; }
    uint32_t getSkipCount() const { return skipCount; }
    int getFrameTime(int slice) const { return frameTime[slice & 63]; }

private:
    const Option& option;
    int frameNo = 0;
    int64_t updateStart = 0;
    int64_t updateTime = 1000;
    int64_t lastTime = 0;
    int64_t lag = 0;
    uint32_t skipCount = 0;
    uint32_t frameCount = 0;
    int consecutiveSkips = 0;
    int frameTime[64] = {};
    int64_t totalTime = 0;
};
