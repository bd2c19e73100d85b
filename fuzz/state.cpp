// The save-state loader. The input's first byte chooses what the loader gets: an even byte, the
// rest of the input as a state; an odd one, a real state (of a machine with a timer thread, a
// melody and a blinking region under way) with the rest of the input as patches, four bytes
// each: a 24-bit offset (little-endian, taken modulo the state's size) and the byte to put
// there. The same bytes are also read as a state file. Properties: nothing but StateException
// leaves the loader; a refused state leaves the running machine exactly as it was; an accepted
// one runs a slice, and what it then saves loads into another machine and saves the same.
#include "base/serializer.h"
#include "directory/unixdirectory.h"
#include "host/common/statefile.h"
#include "isa/assembler.h"
#include "main/taviko.h"
#include "memory/memory.h"
#include "option/option.h"
#include "support.h"
#include "wbios/watchdt.h"

#include <cstring>
#include <span>
#include <vector>

namespace {

const char* const program = R"(
        .org    0x8000
start:  mov     2,d1                    ; a 64 Hz timer, period 3
        mov     tick,a1
        mov     3,d2
        mov     0x11c,d0
        jsr     rom
        mov     9,d1                    ; the buzzer: volume 9, tempo 6
        mov     6,d2
        mov     0xb1d,d0
        jsr     rom
        mov     tune,a0                 ; a melody
        mov     0xe1d,d0
        jsr     rom
        mov     blink,a0                ; a blinking region
        mov     22,d0
        jsr     rom
loop:   bra     loop
tick:   rts
rom:    add     -4,a3
        mov     a2,(0,a3)
        mov     0x80200,a2
        jsr     (a2)
        rts
blink:  .half   13, 10, 10, 60, 30
        .byte   0x50, 0
tune:   .byte   38, 0x13, 35, 0x15, 31, 0x12, 0xff, 0xff
)";

// A clock that stands still: the host's would move between two saves, and a state keeps it.
std::unique_ptr<DeviceClock> pinned() {
    std::tm t{};
    t.tm_year = 2025 - 1900;
    t.tm_mday = 1;
    return std::make_unique<PinnedClock>(t);
}

struct Setting {
    fuzz::ScratchDir scratch;
    UnixDirectory root{scratch.root().c_str()};
    Option options;
    std::vector<uint8_t> base; // the real state

    Setting() {
        options.set_root_directory(scratch.root().c_str());
        Assembler as;
        fuzz::require(as.assembleText(program), "the base program assembles");
        Taviko machine(&root, options, nullptr, pinned());
        std::memcpy(machine.getMemory().data() + as.origin(), as.image().data(), as.image().size());
        machine.startMainThread(as.origin());
        for (int i = 0; i < 20; ++i) {
            machine.runSlice();
        }
        base = machine.saveState();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Setting setting;
    if (size == 0) {
        return 0;
    }
    std::vector<uint8_t> state;
    if (data[0] % 2 == 0) {
        state.assign(data + 1, data + size);
    } else {
        state = setting.base;
        for (std::size_t at = 1; at + 4 <= size; at += 4) {
            const std::size_t offset = (data[at] | static_cast<std::size_t>(data[at + 1]) << 8 |
                                        static_cast<std::size_t>(data[at + 2]) << 16) %
                                       state.size();
            state[offset] = data[at + 3];
        }
    }
    try {
        StateFile::decode(state);
    } catch (const StateException&) {
        // A file that is no state is refused with a reason; that is all.
    }

    Taviko machine(const_cast<UnixDirectory*>(&setting.root), setting.options, nullptr, pinned());
    // A machine under way: a loop at 0x8000 (bra to itself) as the main thread.
    machine.getMemory().data()[0x8000] = 0xEA;
    machine.getMemory().data()[0x8001] = 0xFE;
    machine.startMainThread(0x8000);
    machine.runSlice();
    const std::vector<uint8_t> before = machine.saveState();
    try {
        machine.loadState(state);
    } catch (const StateException&) {
        fuzz::require(machine.saveState() == before,
                      "a refused state leaves the machine as it was");
        return 0;
    }
    machine.runSlice();
    const std::vector<uint8_t> after = machine.saveState();
    Taviko again(const_cast<UnixDirectory*>(&setting.root), setting.options, nullptr, pinned());
    try {
        again.loadState(after);
    } catch (const StateException& e) {
        fuzz::fail("a saved state does not load: " + e.getReason());
    }
    fuzz::require(again.saveState() == after, "a saved state loads and saves the same");
    return 0;
}
