/*
 * Releases the event mutex, which the caller must hold, for the base class's sleep.
 */
#include "host/qt/qteframe.h"

#include "host/common/eventmutex.h"

QTEFrame::QTEFrame(const Option& option, EventMutex& eventmutex)
    : UnixFrame(option), eventmutex(eventmutex) {}

void QTEFrame::sleepHost(std::chrono::microseconds d) {
    eventmutex.unlock();
    UnixFrame::sleepHost(d);
    eventmutex.lock();
}
