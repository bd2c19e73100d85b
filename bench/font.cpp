// The host font's cost per text call: every gv_kput creates a font and renders its text.
#include "host/common/fontfiles.h"
#include "host/common/ftfontset.h"
#include "host/common/ftlcdfont.h"

#include <benchmark/benchmark.h>

namespace {

const FtFontSet& hostFonts() {
    static const FtFontSet fonts(FontFiles::locate());
    return fonts;
}

// Sixteen cells: ASCII, half-width katakana and kanji.
const char* const sample = "Velmo \xc3\xb7\xbd\xc4 \x8a\xbf\x8e\x9a";

void drawText(benchmark::State& state, int cellWidth, int cellHeight, bool antiAliased) {
    const FtFontSet& fonts = hostFonts();
    for (auto _ : state) {
        FtLcdFont font(fonts, cellWidth, cellHeight, 0, antiAliased, 320 * 4);
        int width = 0;
        unsigned char** rows = font.drawString(sample, &width);
        benchmark::DoNotOptimize(rows);
        font.freeBuffer(rows);
    }
}

void BM_DotText6x12(benchmark::State& state) {
    drawText(state, 6, 12, false);
}
void BM_DotText5x7(benchmark::State& state) {
    drawText(state, 5, 7, false);
}
void BM_AaTextExpansion2(benchmark::State& state) {
    drawText(state, 12, 24, true);
}

} // namespace

BENCHMARK(BM_DotText6x12);
BENCHMARK(BM_DotText5x7);
BENCHMARK(BM_AaTextExpansion2);
BENCHMARK_MAIN();
