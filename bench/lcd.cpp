// The display's part of one frame at the default expansion 2: blink step, after-image step over
// the window, conversion of the shown window into a grey image.
#include "lcd/blinkmgr.h"
#include "lcd/cmlcd.h"
#include "lcd/lcdimage.h"
#include "lcd/lcdmachine.h"
#include "main/devicestate.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The least machine a CMLcd can be built on: options and system address come from a real
// DeviceState, and both display getters return null.
class BenchMachine : public LcdMachine {
public:
    SDLcd* getSDLcd() const override { return nullptr; }
    CMLcd* getCMLcd() const override { return nullptr; }
    TavAddress* getSystemAddress() const override { return device->getSystemAddress(); }
    const Option& getOption() const override { return device->getOption(); }
    std::unique_ptr<DeviceState> device = std::make_unique<DeviceState>();
};

void frame(benchmark::State& state, bool afterImage) {
    BenchMachine machine;
    // Both options are set before the CMLcd is constructed, so it never sees other values.
    machine.device->getOption().set_expansion(2);
    machine.device->getOption().set_after_image(afterImage);
    CMLcd lcd(&machine);
    CMLcdFunc* func = lcd.getCMLcdFunc();
    func->fillRect(0, 0, 101, 63, 0xAAAA5555UL, 0);
    func->drawEllipse(50, 32, 40, 25, 1);
    // Gives the blink step a region to work on in the timed loop.
    lcd.getBlinkMgr()->add(10, 10, 40, 30, 0x50);
    LcdImage image;
    for (auto _ : state) {
        // The pixel step comes first, so that the conversion works on the state this frame has
        // just produced.
        lcd.updatePixel();
        LcdImage::convert(lcd, image);
        benchmark::DoNotOptimize(image.levels.data());
    }
    // One item is one frame, so items per second reads as frames per second.
    state.SetItemsProcessed(state.iterations());
}

void BM_LcdFrame(benchmark::State& state) {
    frame(state, true);
}
// Same picture and blinking region as BM_LcdFrame, so the difference between the two is what the
// after-image costs.
void BM_LcdFrameNoAfterImage(benchmark::State& state) {
    frame(state, false);
}

} // namespace

BENCHMARK(BM_LcdFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LcdFrameNoAfterImage)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
