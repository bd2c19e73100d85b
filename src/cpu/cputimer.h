#pragma once

// The on-chip timer unit of one machine. Its count, base and mode registers are device RAM
// (0xFE00-0xFE2A); what lives here is the half tick carried between instructions, which every
// CPU of the machine shares, and whether the unit is emulated at all.
class CpuTimer {
public:
    static constexpr unsigned long countAddress = 0xFE00;
    static constexpr unsigned long baseAddress = 0xFE10;
    static constexpr unsigned long modeAddress = 0xFE20;
    static constexpr unsigned long prescalerOffset = 0x0A; // prescalers follow the timers
    static constexpr unsigned long registersEnd = 0xFE30;

    explicit CpuTimer(bool enabled = false) : enabled(enabled) {}

    bool isEnabled() const { return enabled; }
    void setEnabled(bool on) { enabled = on; }
    bool getHalfTick() const { return halfTick; }
    void setHalfTick(bool half) { halfTick = half; }

    // Advances the registers in ram (device RAM) by elapsed CPU cycles.
    void advance(unsigned char* ram, int elapsed);

private:
    bool enabled;
    bool halfTick = false;
};
