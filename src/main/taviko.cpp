#include "main/taviko.h"

#include "lcd/cmlcd.h"
#include "log/log.h"
#include "main/throwable.h"
#include "memory/exmemory.h"
#include "memory/internalfont.h"
#include "memory/memorycpu.h"
#include "memory/port.h"
#include "memory/rommmp.h"
#include "other/keybuffer.h"
#include "sound/soundmixer.h"
#include "tavsys/systimer.h"
#include "tavsys/watchdt.h"
#include "thread/thread.h"
#include "timer/timermgr.h"
#include "timer/timerresourcemgr.h"

Taviko::Taviko(std::unique_ptr<DeviceClock> clock)
    : cmLcd(std::make_unique<CMLcd>(this)),
      keyBuffer(std::make_unique<KeyBuffer>(device.getSystemAddress(), &state)),
      sysTimer(std::make_unique<SysTimer>(device.getSystemAddress(), keyBuffer.get())),
      timerResourceMgr(std::make_unique<TimerResourceMgr>()),
      timerMgr(std::make_unique<TimerMgr>(this, 2, 1, 1)),
      sysTimerMgr(std::make_unique<TimerMgr>(this, 4, 5, 3)),
      watchDT(std::make_unique<WatchDT>(device.getSystemAddress(), std::move(clock))),
      soundMixer(std::make_unique<SoundMixer>()) {
    ExMemory image(device.getMemory());
    memoryForCpu = std::make_unique<MemoryForCpu>(
        device.getMemory(), std::make_unique<Port>(cmLcd.get(), this),
        std::make_unique<InternalFont>(this), std::make_unique<RomMmp>(),
        device.getOption().get_warn_odd_access());
}

Taviko::~Taviko() {
    // Timer threads refer to their timers: the threads go first.
    closeAllThread();
}

SDSound* Taviko::getSDSound() const {
    return soundMixer->getSDSound();
}

void Taviko::setSDSound(SDSound* sound) {
    soundMixer->setSDSound(sound);
}

TavAddress* Taviko::getSystemAddress() const {
    return const_cast<DeviceState&>(device).getSystemAddress();
}

void Taviko::startMainThread(unsigned long start) {
    auto thread = std::make_unique<MainThread>(start, MainThread::stackTop, this,
                                               MainThread::kernelStackTop, &mainThreadState);
    mainThread = thread.get();
    state = tavikostate::running;
    mainThreadState = threadstate::running;
    threadList.push_front(std::move(thread));
}

void Taviko::runThreads(int* budget) {
    for (auto it = threadList.begin(); it != threadList.end();) {
        int alive = 1;
        try {
            alive = (*it)->execute(budget);
        } catch (const UndefinedInstructionException& e) {
            Log::getInstance()->output(2, "\nError. undefined instruction. %s\n",
                                       e.getRegisterString());
        } catch (const OddAccessException& e) {
            Log::getInstance()->output(
                2, "\nError. multi-byte mov instruction to/from odd address. %s\n",
                e.getRegisterString());
        }
        if (alive) {
            ++it;
            continue;
        }
        if (it->get() == mainThread) {
            mainThread = nullptr;
        }
        it = threadList.erase(it);
        if (mainThreadState == threadstate::ended) {
            break;
        }
    }
}

void Taviko::closeAllThread() {
    // One at a time from the front: a thread's destructor may touch the list's other members'
    // timers, never the list itself.
    while (!threadList.empty()) {
        threadList.pop_front();
    }
    mainThread = nullptr;
}

void Taviko::deleteMainThread() {
    if (mainThread) {
        threadList.remove_if([this](const auto& t) { return t.get() == mainThread; });
    }
    mainThread = nullptr;
}

void Taviko::interrupt64Hz() {
    timerMgr->decrement64HzTimer();
    sysTimerMgr->decrement64HzTimer();
}

void Taviko::interrupt4Hz() {
    sysTimer->decrement();
    timerMgr->decrement4HzTimer();
    sysTimerMgr->decrement4HzTimer();
}

void Taviko::interrupt1Hz() {
    timerMgr->decrement1HzTimer();
    sysTimerMgr->decrement1HzTimer();
    keyBuffer->raiseEvent(0x40000);
    watchDT->updateWatchDT();
}
