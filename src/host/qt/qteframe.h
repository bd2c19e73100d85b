#pragma once

#include "host/common/unixframe.h"

class EventMutex;

// The desktop's frame: the emulation thread gives up the event mutex while it sleeps between
// slices, so a key press or a menu never waits for the sleep to end. The loop polls right
// after every sleep, so requests are still carried out between slices.
class QTEFrame : public UnixFrame {
public:
    QTEFrame(const Option& option, EventMutex& eventmutex);

protected:
    void sleepHost(std::chrono::microseconds d) override;

private:
    EventMutex& eventmutex;
};
