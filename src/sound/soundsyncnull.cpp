#include "sound/soundsyncnull.h"

#include "memory/memory.h"
#include "memory/memoryinside.h"

void SoundSyncNull::init(int /*note*/, int length, int lvl) {
    level = lvl;
    avail = tempo * (length == 0 ? 16 : length);
}

int SoundSyncNull::execute(int* budget) {
    if (avail <= 0) {
        return 0;
    }
    --avail;
    *budget = -1;
    return 1;
}

SoundAsyncNull::SoundAsyncNull(const MemoryForInside* memory, int tempo, int volume,
                               unsigned long address)
    : SoundPlayer(tempo, volume), memory(memory), cur(address) {
    // The first two blocks are produced at creation.
    int unused = 0;
    if (execute(&unused) != 0) {
        execute(&unused);
    }
}

int SoundAsyncNull::execute(int* /*budget*/) {
    if (avail <= 0) {
        // Data that never ends with 0xFF 0xFF ends at the end of device RAM.
        if (cur >= Memory::size - 1 ||
            (memory->read8_u(cur) == 0xFF && memory->read8_u(cur + 1) == 0xFF)) {
            state = threadstate::ended;
            return 0;
        }
        const unsigned long control = memory->read8_u(cur + 1);
        level = static_cast<int>(control >> 4);
        const unsigned long length = control & 0xF;
        avail = tempo * static_cast<int>(length == 0 ? 16 : length);
        cur += 2;
    }
    --avail;
    return 1;
}
