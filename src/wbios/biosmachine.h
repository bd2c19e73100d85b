#pragma once

#include <memory>

class KeyBuffer;
class Log;
class SoundSyncNull;
class SoundMachine;
class TimerMgr;
class WatchDT;

// What the BIOS services need of their machine.
class BiosMachine {
public:
    virtual ~BiosMachine() = default;
    virtual KeyBuffer* getKeyBuffer() const = 0;
    virtual TimerMgr* getTimerMgr() const = 0;
    virtual TimerMgr* getSysTimerMgr() const = 0;
    virtual WatchDT* getWatchDT() const = 0;
    virtual Log& getLog() const = 0;
    // What the players the BIOS starts need.
    virtual SoundMachine* getSoundMachine() = 0;
    // The players now playing, and a new one, which then plays in the thread list.
    virtual int countSoundPlayers() const = 0;
    virtual void addSoundPlayer(std::unique_ptr<SoundSyncNull> player) = 0;
};
