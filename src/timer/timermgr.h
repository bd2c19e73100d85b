#pragma once

#include <memory>
#include <vector>

class Serializer;
class TimerMachine;
class Timer;

// One family of timers (the program's or the system's) at the three rates.
class TimerMgr {
public:
    enum Rate { hz1 = 0, hz4 = 1, hz64 = 2 };

    TimerMgr(TimerMachine* machine, int n1Hz, int n4Hz, int n64Hz);
    ~TimerMgr();
    TimerMgr(const TimerMgr&) = delete;
    TimerMgr& operator=(const TimerMgr&) = delete;

    // The new timer's address (its counter), or 0 when that rate is full or start lies
    // outside device RAM.
    unsigned long create1HzTimer(unsigned long start, unsigned short period) {
        return createTimerCommon(hz1, start, period);
    }
    unsigned long create4HzTimer(unsigned long start, unsigned short period) {
        return createTimerCommon(hz4, start, period);
    }
    unsigned long create64HzTimer(unsigned long start, unsigned short period) {
        return createTimerCommon(hz64, start, period);
    }
    unsigned long createTimerCommon(int rate, unsigned long start, unsigned short period);
    // 1 if a timer had that address and was deleted, else 0.
    int deleteTimer(unsigned long timerAddress);
    void decrement1HzTimer() { decrement(hz1); }
    void decrement4HzTimer() { decrement(hz4); }
    void decrement64HzTimer() { decrement(hz64); }
    void closeAll();

    int countTimers() const;

    // Saves or loads every slot, in order. Loading closes the timers there were first and
    // claims each loaded timer's resource; a resource already taken is refused.
    void serialize(Serializer& s);

private:
    void decrement(int rate);
    void destroy(std::unique_ptr<Timer>& timer);

    TimerMachine* machine;
    std::vector<std::unique_ptr<Timer>> timers[3];
};
