#pragma once

class Memory;

// Places the native code image in device RAM.
class ExMemory {
public:
    static constexpr unsigned long nativeAddress = 0x10000;
    static constexpr unsigned long nativeSize = 0x23A2;

    explicit ExMemory(Memory& ram) { native(ram); }
    static void native(Memory& ram);
};
