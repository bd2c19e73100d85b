#pragma once

#include <functional>

class EventMutex;
class Frame;
class Taviko;

// Drives a machine in host time: polls the host between slices, runs a slice whenever the
// frame says one is due, sleeps while the machine is idle. With an event mutex the loop holds
// it while it works and hands it to a waiting request at every poll (and the frame gives it up
// while it sleeps), so requests reach the machine only between slices.
class Runner {
public:
    // What the host's poll asks for: to be polled again at once, a slice when one is due, or
    // the end of the run.
    enum class Poll { Again, Go, Stop };
    using PollFunction = std::function<Poll()>;

    // machine, frame and eventMutex stay with the caller; eventMutex may be null.
    Runner(Taviko& machine, Frame& frame, PollFunction poll, EventMutex* eventMutex = nullptr);

    // Until the poll ends the run or the machine has carried out a shutdown request; then the
    // files the program wrote reach the host and the frame's statistics are logged.
    void run();

private:
    Taviko& machine;
    Frame& frame;
    PollFunction poll;
    EventMutex* eventMutex;
};
