/*
 * Plays a melody from device RAM one block per execute call. When the current note's blocks run
 * out, the next two bytes set level, length and frequency; the end mark stops playback and returns
 * 0.
 */
#include "sound/soundasync.h"

#include "base/serializer.h"

#include "memory/memory.h"
#include "memory/memoryinside.h"
#include "memory/tavaddress.h"
#include "sound/soundmachine.h"

SoundAsync::SoundAsync(SoundMachine* machine, int tempo, int volume, unsigned long address)
    : SoundSync(machine, tempo, volume), cur(address) {
    int unused = 0;
    // The second block is made only if the first call found a note.
    if (execute(&unused) != 0) {
        execute(&unused);
    }
}

int SoundAsync::execute(int* /*budget*/) {
    if (avail <= 0) {
        const MemoryForInside& memory = *machine->getSystemAddress()->memory;
        // Data that never ends with 0xFF 0xFF ends at the end of device RAM.
        if (cur >= Memory::size - 1 ||
            (memory.read8_u(cur) == 0xFF && memory.read8_u(cur + 1) == 0xFF)) {
            state = threadstate::ended;
            return 0;
        }
        const unsigned long control = memory.read8_u(cur + 1);
        level = static_cast<int>(control >> 4);
        const unsigned long length = control & 0xF;
        // Control 0x93 means level 9 and length 3; at tempo 4 that is 12 blocks. Length 0 stands
        // for 16.
        avail = tempo * static_cast<int>(length == 0 ? 16 : length);
        frequency = noteFrequency(static_cast<int>(memory.read8_u(cur)));
        cur += 2;
    }
    --avail;
    outputBlock();
    return 1;
}

std::unique_ptr<SoundAsync> SoundAsync::restored(SoundMachine* machine) {
    return std::unique_ptr<SoundAsync>(new SoundAsync(machine));
}

void SoundAsync::serialize(Serializer& s) {
    SoundSync::serialize(s);
    // Saved as 32 bits, whatever the host's long is.
    auto address = static_cast<uint32_t>(cur);
    s.integer(address);
    cur = address;
}
