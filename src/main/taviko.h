#pragma once

#include "lcd/lcdmachine.h"
#include "main/devicestate.h"
#include "main/tavikostate.h"
#include "thread/threadable.h"

#include <list>
#include <memory>

class CMLcd;
class DeviceClock;
class KeyBuffer;
class MainThread;
class MemoryForCpu;
class SDLcd;
class SDSound;
class SoundMixer;
class SysTimer;
class TimerMgr;
class TimerResourceMgr;
class WatchDT;

using ThreadList = std::list<std::unique_ptr<Threadable>>;

// The emulated device: its state and the components that serve its programs. The run loop,
// frame pacing, loading and the host's requests are built on top of this.
class Taviko : public LcdMachine {
public:
    // clock: where the calendar clock reads its time; null for the host's local time.
    explicit Taviko(std::unique_ptr<DeviceClock> clock = nullptr);
    ~Taviko() override;
    Taviko(const Taviko&) = delete;
    Taviko& operator=(const Taviko&) = delete;

    DeviceState& getDeviceState() { return device; }
    Memory& getMemory() { return device.getMemory(); }

    // LcdMachine
    SDLcd* getSDLcd() const override { return sdLcd; }
    CMLcd* getCMLcd() const override { return cmLcd.get(); }
    TavAddress* getSystemAddress() const override;
    const Option& getOption() const override { return device.getOption(); }

    void setSDLcd(SDLcd* lcd) { sdLcd = lcd; }
    // The host's sound device, not owned; null for none. The run loop ends every slice with
    // getSoundMixer()->endSlice().
    SDSound* getSDSound() const;
    void setSDSound(SDSound* sound);
    SoundMixer* getSoundMixer() const { return soundMixer.get(); }
    KeyBuffer* getKeyBuffer() const { return keyBuffer.get(); }
    SysTimer* getSysTimer() const { return sysTimer.get(); }
    WatchDT* getWatchDT() const { return watchDT.get(); }
    TimerResourceMgr* getTimerResourceMgr() const { return timerResourceMgr.get(); }
    TimerMgr* getTimerMgr() const { return timerMgr.get(); }
    TimerMgr* getSysTimerMgr() const { return sysTimerMgr.get(); }
    MemoryForCpu* getMemoryForCpu() const { return memoryForCpu.get(); }
    ThreadList* getThreadList() { return &threadList; }
    TavikoState* getState() { return &state; }
    ThreadState* getMainThreadState() { return &mainThreadState; }
    MainThread* getMainThread() const { return mainThread; }
    unsigned long getPspAddress() const { return pspAddress; }
    void setPspAddress(unsigned long a) { pspAddress = a; }
    unsigned long getDtaAddress() const { return dtaAddress; }
    void setDtaAddress(unsigned long a) { dtaAddress = a; }

    // Whether the tavsys table has been written into this machine's RAM (once per machine).
    bool isTavSysTableWritten() const { return tavSysTableWritten; }
    void setTavSysTableWritten() { tavSysTableWritten = true; }

    // A main thread at start (stack 0x120000, kernel stack 0xB000) at the front of the list;
    // the machine is then running.
    void startMainThread(unsigned long start);
    // Every list member gets its turn on the slice's shared budget, front to back; finished
    // ones are destroyed. Stops early when the main thread has ended.
    void runThreads(int* budget);
    void closeAllThread();
    void deleteMainThread();

    void interrupt64Hz();
    void interrupt4Hz();
    void interrupt1Hz();

private:
    DeviceState device;
    TavikoState state = tavikostate::idle;
    ThreadState mainThreadState = threadstate::ended;
    unsigned long pspAddress = 0;
    unsigned long dtaAddress = 0x1020;
    bool tavSysTableWritten = false;
    SDLcd* sdLcd = nullptr; // the host window, not owned
    std::unique_ptr<CMLcd> cmLcd;
    std::unique_ptr<KeyBuffer> keyBuffer;
    std::unique_ptr<SysTimer> sysTimer;
    std::unique_ptr<TimerResourceMgr> timerResourceMgr;
    std::unique_ptr<TimerMgr> timerMgr;
    std::unique_ptr<TimerMgr> sysTimerMgr;
    std::unique_ptr<WatchDT> watchDT;
    std::unique_ptr<MemoryForCpu> memoryForCpu;
    std::unique_ptr<SoundMixer> soundMixer; // outlives the players in threadList
    ThreadList threadList;
    MainThread* mainThread = nullptr; // in threadList
};
