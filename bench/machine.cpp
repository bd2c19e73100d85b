// The whole machine as velmo-headless runs it (virtual frame, display updates, host fonts) on
// three programs; the counter speed_x is emulated seconds per host second.
//   BM_MachineCpu:  a loop with a BIOS call every 1,000 instructions
//   BM_MachineDraw: a 64 Hz timer thread that clears and draws lines and text every slice,
//                   with four blinking regions
//   BM_MachineFile: create a file, write 64 KB, seek to the start, read it back, close; again
#include "directory/unixdirectory.h"
#include "host/common/ftfontset.h"
#include "host/common/hostfindfiles.h"
#include "host/common/hostlcd.h"
#include "host/common/runner.h"
#include "host/common/virtualframe.h"
#include "isa/assembler.h"
#include "main/debugger.h"
#include "main/taviko.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// One outer round is 330 * 3 = 990 instructions in the inner loop and 7 around it, 997 in all
// besides what the call itself runs. The program pushes a2 before the call and never pops it: it
// relies on the call to take the word off, otherwise a3 would sink by 4 bytes a round.
const char* const cpuLoop = R"(
        .org    0x8000
start:  mov     0,d3
outer:  mov     330,d2                  ; three instructions a round: about 1,000 a call
inner:  add     1,d3
        add     -1,d2
        bne     inner
        mov     0x217,d0                ; bi_sensbtn
        add     -4,a3
        mov     a2,(0,a3)
        mov     0x80200,a2
        jsr     (a2)
        bra     outer
)";

// The main thread registers the four blinking regions once, starts the timer with frame as its
// routine, and from then on only waits. Each tick runs frame, which clears the display before it
// draws three lines and the text. The lcd routine takes the address of a request block in a0 and
// the bios routine a call number in d0. Both end in rts after pushing a2, so the stack must be
// back at the return address when the call at 0x80200 comes back.
const char* const drawLoop = R"(
        .org    0x8000
start:  mov     blink1,a0
        jsr     lcd
        mov     blink2,a0
        jsr     lcd
        mov     blink3,a0
        jsr     lcd
        mov     blink4,a0
        jsr     lcd
        mov     2,d1                    ; a 64 Hz timer, every tick
        mov     frame,a1
        mov     1,d2
        mov     0x11c,d0
        jsr     bios
wait:   mov     0x117,d0                ; wait for a button that never comes
        jsr     bios
        bra     wait

frame:  mov     cls,a0
        jsr     lcd
        mov     line1,a0
        jsr     lcd
        mov     line2,a0
        jsr     lcd
        mov     line3,a0
        jsr     lcd
        mov     text,a0
        jsr     lcd
        rts

lcd:    add     -4,a3
        mov     a2,(0,a3)
        mov     0x80200,a2
        mov     22,d0
        jsr     (a2)
        rts
bios:   add     -4,a3
        mov     a2,(0,a3)
        mov     0x80200,a2
        jsr     (a2)
        rts

cls:    .half   2
line1:  .half   24, 0, 0, 101, 63, 0
        .byte   0xff, 0
line2:  .half   24, 0, 63, 101, 0, 0
        .byte   0xff, 0
line3:  .half   24, 0, 32, 101, 32, 0
        .byte   0xaa, 0
text:   .half   20, 4, 4
        .word24 words
        .byte   0
        .half   0, 0, 0
blink1: .half   13, 0, 0, 20, 20
        .byte   0x50, 0
blink2: .half   13, 30, 0, 50, 20
        .byte   0x90, 0
blink3: .half   13, 0, 30, 20, 50
        .byte   0x60, 0
blink4: .half   13, 60, 30, 90, 60
        .byte   0xa0, 0
words:  .asciz  "Velmo 0123"
)";

// Requests go through the block at regs: d0 at offset 0, the handle at 2, d2 at 4 and d1 at 6. The
// routine withhandle fills in the handle and falls through into call; the create request enters at
// call directly, as there is no handle yet, and takes the new one from offset 0 afterwards. The
// loop count is kept in memory because d0 to d2 are reloaded for each request. 16 rounds of 4096
// bytes make the 65,536 bytes written and read back.
const char* const fileLoop = R"(
        .org    0x8000
        .equ    buffer, 0xa000                  ; 4 KB, written 16 times, read back 16 times
start:  mov     0x3c00,d0                       ; create b:\bench.dat
        mov     path,d1
        jsr     call
        mov     (regs),d0
        mov     d0,(handle)
        mov     16,d0
        mov     d0,(count)
write:  mov     0x4000,d0                       ; write 4 KB
        mov     buffer,d1
        mov     4096,d2
        jsr     withhandle
        mov     (count),d0
        add     -1,d0
        mov     d0,(count)
        bne     write
        mov     0x4200,d0                       ; seek to 0 from the start (CX:DX = 0)
        mov     0,d1
        mov     0,d2
        jsr     withhandle
        mov     16,d0
        mov     d0,(count)
read:   mov     0x3f00,d0                       ; read 4 KB
        mov     buffer,d1
        mov     4096,d2
        jsr     withhandle
        mov     (count),d0
        add     -1,d0
        mov     d0,(count)
        bne     read
        mov     0x3e00,d0                       ; close
        jsr     withhandle
        bra     start

withhandle:
        mov     (handle),d3
        mov     d3,(regs+2)
call:   mov     d0,(regs)
        mov     d2,(regs+4)
        mov     d1,(regs+6)
        mov     0,d0
        mov     d0,(regs+12)
        mov     regs,a0
        mov     20,d0
        add     -4,a3
        mov     a2,(0,a3)
        mov     0x80200,a2
        jsr     (a2)
        rts

path:   .asciz  "b:\\bench.dat"
handle: .half   0
count:  .half   0
regs:   .space  20
)";

// The display window of a run without a window.
class BenchLcd : public HostLcd {
public:
    using HostLcd::HostLcd;
    void updateWindow() override {}
};

// armed: a debugger with one breakpoint that is never reached, which moves every thread to
// the single-step loop.
void runProgram(benchmark::State& state, const char* source, bool armed = false) {
    Assembler as;
    if (!as.assembleText(source, "bench")) {
        state.SkipWithError(as.errors().empty() ? "assembly failed" : as.errors()[0].c_str());
        return;
    }
    // TMPDIR chooses the file system the file program writes to (a tmpfs leaves the disk out).
    std::string dirTemplate =
        (std::filesystem::temp_directory_path() / "velmo-bench-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs the writable string, and it returns
    // a pointer into that same buffer.
    const char* made = ::mkdtemp(dirTemplate.data());
    if (made == nullptr) {
        state.SkipWithError("cannot create a temporary folder");
        return;
    }
    const std::string dir = made;
    const std::string exf = dir + "/bench.exf";
    {
        // The block around the stream closes it, so the whole file is on disk before a machine
        // loads it.
        std::ofstream out(exf, std::ios::binary);
        std::vector<uint8_t> file;
        as.exf("start", &file);
        out.write(reinterpret_cast<const char*>(file.data()),
                  static_cast<std::streamsize>(file.size()));
    }
    // Locating the fonts happens once, outside the rounds, which share the set.
    const FtFontSet fonts(FontFiles::locate());
    constexpr uint64_t slices = 64 * 10; // ten emulated seconds a round
    double hostSeconds = 0;
    uint64_t rounds = 0;
    for (auto _ : state) {
        // Every round builds a fresh machine, so no round inherits memory, threads or open files
        // from the one before. The benchmark's own time column includes this setup; speed_x does
        // not, as its clock starts just before the Runner.
        Option options;
        options.set_root_directory(dir.c_str());
        VirtualFrame frame(options);
        UnixDirectory root(dir.c_str());
        Taviko taviko(&root, options, nullptr);
        taviko.setFindFiles(hostFindFiles(root));
        BenchLcd lcd(taviko.getCMLcd(), fonts);
        taviko.setSDLcd(&lcd);
        taviko.load(exf.c_str());
        // Holds a debugger only when armed. Being declared after taviko, it is destroyed before
        // the machine it was given.
        std::optional<Debugger> debugger;
        if (armed) {
            debugger.emplace(taviko);
            debugger->addBreakpoint(0);
        }
        const auto start = std::chrono::steady_clock::now();
        // A fixed number of slices, paced as velmo-headless paces them.
        Runner(taviko, frame, [&taviko] {
            // Stops after 640 slices, or as soon as the machine is idle, so a program that ends
            // early does not keep the loop waiting for slices.
            return taviko.getSliceCount() >= slices || *taviko.getState() == tavikostate::idle
                       ? Runner::Poll::Stop
                       : Runner::Poll::Go;
        }).run();
        hostSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++rounds;
    }
    // Three rounds in 0.5 host seconds give 3 * (640 / 64) / 0.5 = 60. The test avoids a division
    // by zero when no round ran.
    state.counters["speed_x"] = hostSeconds > 0 ? rounds * (slices / 64.0) / hostSeconds : 0;
    std::error_code ec;
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // end the run.
    std::filesystem::remove_all(dir, ec);
}

void BM_MachineCpu(benchmark::State& state) {
    runProgram(state, cpuLoop);
}
BENCHMARK(BM_MachineCpu)->Unit(benchmark::kMillisecond);

// Runs the same program as BM_MachineCpu, so the ratio of the two shows what the single-step loop
// costs.
void BM_MachineCpuOneBreakpoint(benchmark::State& state) {
    runProgram(state, cpuLoop, true);
}
BENCHMARK(BM_MachineCpuOneBreakpoint)->Unit(benchmark::kMillisecond);

void BM_MachineDraw(benchmark::State& state) {
    runProgram(state, drawLoop);
}
BENCHMARK(BM_MachineDraw)->Unit(benchmark::kMillisecond);

void BM_MachineFile(benchmark::State& state) {
    runProgram(state, fileLoop);
}
BENCHMARK(BM_MachineFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
