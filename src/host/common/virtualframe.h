#pragma once

#include "host/common/frame.h"

// A frame on a clock that advances only when it sleeps: slices run back to back as fast as the
// host allows, and every run with the same inputs makes the same slices.
class VirtualFrame : public Frame {
public:
    using Frame::Frame;

    unsigned long getMilliSec() override { return now; }
    void waitMilliSec(unsigned long ms) override { now += ms; }

private:
    unsigned long now = 0;
};
