// The LCD services as a program calls them: a parameter block at a0 and the images and strings
// its pointers name. The input is the display's settings, a data area (placed both at 0x60000
// and as the last bytes of device RAM) and then calls: a number, where the block lies (at
// 0x50000 or with its last byte the last of device RAM) and the block's bytes after the number.
// A frame update follows each call, and the whole screen is read at the end.
// Property: no sanitizer report; only a device fault (TavikoException) may leave a service;
// d0 and d1 are 16-bit halves of the result.
#include "base/register.h"
#include "base/throwable.h"
#include "lcd/cmlcd.h"
#include "lcd/fakelcd.h"
#include "lcd/lcdintr.h"
#include "memory/memory.h"
#include "support.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The numbers served, and one that is not.
constexpr int numbers[] = {0,  2,  7,  8,  9,  10, 11, 13, 14, 15, 16, 17,  20,
                           21, 22, 24, 25, 26, 27, 28, 29, 30, 31, 32, 60,  61,
                           62, 63, 65, 66, 67, 68, 69, 70, 71, 73, 74, 161, 1};
constexpr unsigned long blockAddress = 0x50000;
constexpr unsigned long dataAddress = 0x60000;
constexpr std::size_t maxData = 2048;
constexpr std::size_t maxBlock = 64;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) {
        return 0;
    }
    // The device state is kept between inputs (a fresh 1 MB of RAM each time would cost more
    // than the calls); its RAM is cleared and its settings set, the rest is made anew.
    static FakeMachine machine;
    std::memset(machine.ram().data(), 0, Memory::size);
    FakeLcd host;
    const uint8_t settings = data[0];
    machine.options().set_anti_alias((settings & 1) != 0);
    machine.options().set_after_image((settings & 2) != 0);
    host.aaFonts = (settings & 4) != 0;
    host.noFonts = (settings & 8) != 0;
    machine.sdlcd = &host;
    CMLcd lcd(&machine);
    machine.cmlcd = &lcd;
    LcdIntr intr(&machine);
    unsigned char* ram = machine.ram().data();
    MemoryForInside& mem = *machine.systemAddress->memory;
    mem.write16(CMLcd::windowXAddress, static_cast<int8_t>(data[1]));
    mem.write16(CMLcd::windowYAddress, static_cast<int8_t>(data[2]));

    std::size_t at = 3;
    const std::size_t dataSize = std::min<std::size_t>(at < size ? data[at] * 8 : 0, maxData);
    ++at;
    const std::size_t n = std::min(dataSize, size - at);
    std::memcpy(ram + dataAddress, data + at, n);
    std::memcpy(ram + Memory::size - n, data + at, n);
    at += n;

    for (int call = 0; call < 16 && at + 2 <= size; ++call) {
        const uint8_t select = data[at];
        const uint8_t layout = data[at + 1];
        at += 2;
        const std::size_t length =
            std::min({static_cast<std::size_t>(layout >> 1), maxBlock, size - at});
        const std::size_t blockSize = length + 2;
        const unsigned long block =
            (layout & 1) ? Memory::size - blockSize : blockAddress + (select & 0x30);
        const int number = numbers[select % std::size(numbers)];
        mem.write16(block, static_cast<uint16_t>(number));
        std::memcpy(ram + block + 2, data + at, length);
        at += length;

        Register reg;
        reg.a0 = static_cast<uint32_t>(block);
        try {
            intr.callLcdFunc(&reg);
        } catch (const TavikoException&) {
            continue; // the device's fault: the thread would end here
        }
        if (reg.d0 > 0xFFFF || reg.d1 > 0xFFFF) {
            fuzz::fail("service " + std::to_string(number) + " leaves d0 " +
                       std::to_string(reg.d0) + ", d1 " + std::to_string(reg.d1));
        }
        lcd.updatePixel();
    }
    const std::string screen = dumpDots(*lcd.getCMLcdFunc(), 0, 0, 320, 240);
    fuzz::require(screen.size() == 240 * 321, "the screen reads whole");
    return 0;
}
