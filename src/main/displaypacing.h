#pragma once

// What paces a machine's display updates (the host's frame): whether this slice's update is
// to be skipped because the host has fallen behind, and word that an update has been made.
class DisplayPacing {
public:
    virtual ~DisplayPacing() = default;
    // Called after the slice's work: true when its display update is to be skipped.
    virtual bool isFrameUpdateSkip() = 0;
    virtual void endFrameUpdate() = 0;
};
