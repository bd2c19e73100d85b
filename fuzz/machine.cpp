// A whole machine running a random program: the input's first bytes are keys pressed one per
// slice, the rest the program at 0x8000, which runs as the main thread for up to 16 of the
// machine's own slices (threads, ticks on the device's schedule: the 1 Hz tick in the 8th, the
// 4 Hz tick in the 16th; the mixer; the display).
// Property: no sanitizer report and no exception leaves the machine (a fault is reported and the
// thread goes on); every thread left keeps 24-bit registers; the machine closes down cleanly.
#include "cpu/cpu.h"
#include "input/keybuffer.h"
#include "main/taviko.h"
#include "memory/memory.h"
#include "support.h"
#include "thread/thread.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t org = 0x8000;
constexpr std::size_t keyBytes = 8;
constexpr std::size_t maxProgram = 4096;
constexpr int slices = 16;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Taviko taviko;
    const std::size_t program = std::min(size - std::min(size, keyBytes), maxProgram);
    std::memcpy(taviko.getMemory().data() + org, data + std::min(size, keyBytes), program);
    taviko.startMainThread(org);
    for (int slice = 0; slice < slices && taviko.getMainThread() != nullptr; ++slice) {
        const std::size_t key = static_cast<std::size_t>(slice) % keyBytes;
        if (key < size && data[key] != 0) {
            taviko.getKeyBuffer()->enQueueKey(data[key]);
        }
        taviko.runSlice();
        for (const auto& t : *taviko.getThreadList()) {
            const auto* thread = dynamic_cast<const Thread*>(t.get());
            if (thread == nullptr) {
                continue;
            }
            const Register& r = thread->getCpu().registers;
            for (const uint32_t v : {r.d0, r.d1, r.d2, r.d3, r.a0, r.a1, r.a2, r.a3}) {
                fuzz::require(v <= 0xFFFFFF, "registers stay 24-bit");
            }
        }
    }
    taviko.closeAllThread();
    fuzz::require(taviko.getThreadList()->empty() && taviko.getMainThread() == nullptr,
                  "the machine closes its threads");
    return 0;
}
