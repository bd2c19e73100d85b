#pragma once

// The 4 KiB of device RAM one timer owns: its counter in the top two bytes, its threads'
// stack below that and their kernel stack 1 KiB lower.
class TimerResource {
public:
    explicit TimerResource(unsigned long baseAddress) : baseAddress(baseAddress) {}

    unsigned long getBaseAddress() const { return baseAddress; }
    unsigned long getTimerAddress() const { return baseAddress - 2; }
    unsigned long getStackPointer() const { return baseAddress - 4; }
    unsigned long getKernelStackPointer() const { return baseAddress - 0x400; }

private:
    unsigned long baseAddress;
};
