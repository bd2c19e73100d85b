/*
 * Paces a loop in 64 slices against the host clock. startFrame sets the slice lengths and the time
 * base; checkTime then says when a slice is due and leaves the lateness in lag, from which
 * isFrameUpdateSkip decides whether to draw. endFrameUpdate closes the measurement that
 * isFrameUpdateSkip opens, so it belongs after it. Slice number and statistics carry on across
 * startFrame.
 */
#include "host/common/frame.h"

#include "log/log.h"
#include "option/option.h"

#include <cstdlib>

// 40 slices of 16 ms and 24 of 15 ms add up to exactly 1000 ms.
const int Frame::defaultFrameTime[64] = {
    16, 16, 15, 16, 15, 16, 16, 15, 16, 16, 15, 16, 15, 16, 16, 15, 16, 16, 15, 16, 15, 16,
    16, 15, 16, 16, 15, 16, 15, 16, 16, 15, 16, 16, 15, 16, 15, 16, 16, 15, 16, 16, 15, 16,
    15, 16, 16, 15, 16, 16, 15, 16, 15, 16, 16, 15, 16, 16, 15, 16, 15, 16, 16, 15,
};

Frame::Frame(const Option& option) : option(option) {
    updateFrameTime();
}

Frame::~Frame() = default;

void Frame::startFrame() {
    updateFrameTime();
    sync();
}

void Frame::updateFrameTime() {
    const int timerSpeed = option.get_timer_speed();
    for (int i = 0; i < 64; ++i) {
        // The speed is in ms taken off each slice: 1 shortens the round from 1000 ms to 936.
        frameTime[i] = defaultFrameTime[i] - timerSpeed;
    }
}

void Frame::sync() {
    lastTime = static_cast<int64_t>(getMilliSec());
    lag = 0;
}

bool Frame::checkTime() {
    int64_t now = static_cast<int64_t>(getMilliSec());
    if (now < lastTime) {
        // A clock that steps back: count from here rather than wait for the lost time.
        lastTime = now;
    }
    const int64_t elapsed = lag + now - lastTime;
    const int64_t t = frameTime[frameNo];
    const int64_t d = elapsed - t;
    // A slice that starts early leaves a negative lag, which the next one waits out: 7 ms into a
    // 16 ms slice passes with lag -9.
    if (elapsed >= t || std::llabs(d) <= onTimeMargin) {
        frameNo = (frameNo + 1) & 63;
        lag = d;
        ++frameCount;
        totalTime += now - lastTime;
        lastTime = now;
        return true;
    }
    // lastTime stays put, so the next call counts this sleep towards the same slice.
    waitMilliSec(static_cast<unsigned long>(std::llabs(d)));
    return false;
}

bool Frame::isFrameUpdateSkip() {
    updateStart = static_cast<int64_t>(getMilliSec());
    // frameNo is already the next slice here. With an update of 5 ms and a slice of 16, a lag
    // above 21 skips. The initial updateTime of 1000 makes skips unlikely until an update has been
    // measured.
    if (lag > updateTime + frameTime[frameNo]) {
        if (++consecutiveSkips <= maxConsecutiveSkips) {
            ++skipCount;
            return true;
        }
        consecutiveSkips = 0;
        Log::getInstance()->output(
            Log::LogLevel::Warning,
            "over skipmaxframe. force to update frame. frame update time = %d\n",
            static_cast<int>(updateTime));
        return false;
    }
    consecutiveSkips = 0;
    return false;
}

void Frame::endFrameUpdate() {
    updateTime = static_cast<int64_t>(getMilliSec()) - updateStart;
}

void Frame::wait() {
    waitMilliSec(20);
}

void Frame::endFrame() {
    const double total = static_cast<double>(totalTime);
    const double rate = totalTime != 0 ? frameCount / total * 1000 : 0;
    const double graphic = totalTime != 0 ? (frameCount - skipCount) / total * 1000 : 0;
    Log::getInstance()->output(Log::LogLevel::Info,
                               "\n%ld ms, %d frame, % f fps, graphic %f fps (%d frame skip)\n",
                               static_cast<long>(totalTime), static_cast<int>(frameCount), rate,
                               graphic, static_cast<int>(skipCount));
}

int Frame::getFrameRateTimes1000() const {
    if (totalTime == 0) {
        return 0;
    }
    // 640 slices in 10000 ms give 64000.
    return static_cast<int>(static_cast<double>(frameCount) / totalTime * 1000 * 1000);
}

int Frame::getGraphicFrameRateTimes1000() const {
    if (totalTime == 0) {
        return 0;
    }
    return static_cast<int>(static_cast<double>(frameCount - skipCount) / totalTime * 1000 * 1000);
}
