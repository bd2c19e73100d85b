#pragma once

#include <cstdint>

// A device thread's state cell.
using ThreadState = int;

// A thread's number in its machine, given at its start and never reused; 0 for none.
using ThreadId = uint32_t;

namespace threadstate {
constexpr ThreadState waitingKey = 0;
constexpr ThreadState waitingButton = 1;
constexpr ThreadState running = 2;
constexpr ThreadState ended = 3;
} // namespace threadstate

// A member of the machine's thread list: threads and sound players.
class Threadable {
public:
    virtual ~Threadable() = default;
    // Runs on what is left of the slice's shared budget and leaves the rest in *budget.
    // 1 = keep me, 0 = finished: remove and destroy me.
    virtual int execute(int* budget) = 0;
    virtual ThreadState* getState() = 0;
};
