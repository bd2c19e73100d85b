// The display's part of one frame at the default expansion 2: blink step, after-image step over
// the window, conversion of the shown window into a grey image.
#include "lcd/blinkmgr.h"
#include "lcd/cmlcd.h"
#include "lcd/lcdimage.h"
#include "lcd/lcdmachine.h"
#include "memory/tavaddress.h"
#include "option/option.h"

#include <benchmark/benchmark.h>

namespace {

class BenchMachine : public LcdMachine {
public:
    SDLcd* getSDLcd() const override { return nullptr; }
    CMLcd* getCMLcd() const override { return nullptr; }
    TavAddress* getSystemAddress() const override { return map; }
    TavAddress* map = nullptr;
};

void frame(benchmark::State& state, bool afterImage) {
    option->set_expansion(2);
    option->set_after_image(afterImage);
    TavAddress map;
    BenchMachine machine;
    machine.map = &map;
    CMLcd lcd(&machine);
    CMLcdFunc* func = lcd.getCMLcdFunc();
    func->fillRect(0, 0, 101, 63, 0xAAAA5555UL, 0);
    func->drawEllipse(50, 32, 40, 25, 1);
    lcd.getBlinkMgr()->add(10, 10, 40, 30, 0x50);
    LcdImage image;
    for (auto _ : state) {
        lcd.updatePixel();
        LcdImage::convert(lcd, image);
        benchmark::DoNotOptimize(image.levels.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_LcdFrame(benchmark::State& state) {
    frame(state, true);
}
void BM_LcdFrameNoAfterImage(benchmark::State& state) {
    frame(state, false);
}

} // namespace

BENCHMARK(BM_LcdFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LcdFrameNoAfterImage)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
