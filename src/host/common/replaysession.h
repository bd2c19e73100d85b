#pragma once

#include "host/common/replay.h"

#include <cstdint>
#include <ctime>
#include <string>

class Option;
class Taviko;

// The desktop's recording and playing of replays, apart from its window. Either starts with
// a fresh load of the program, so slice 0 of the replay is the program's first slice; from
// then on the calendar clock follows emulated time (a SliceClock), as in velmo-headless, until
// the recording or the playing ends. Every call is made holding the machine's event mutex.
class ReplaySession {
public:
    enum class State { Off, RecordingArmed, Recording, PlayingArmed, Playing };

    // machine stays with the caller.
    explicit ReplaySession(Taviko& machine);

    State getState() const { return state; }
    bool isRecording() const { return state == State::RecordingArmed || state == State::Recording; }
    bool isPlaying() const { return state == State::PlayingArmed || state == State::Playing; }

    // Arms a recording of program, to start with its next load, which the caller asks for;
    // clockStart is the calendar time at its slice 0. A message when it cannot start.
    std::string startRecording(const std::string& program, const Option& options,
                               const std::tm& clockStart);
    // Ends the recording and writes it to path; a message when it cannot be written.
    std::string stopRecording(const std::string& path);
    // A key code the user posted now; kept while recording.
    void noteKey(uint16_t code);

    // Arms the playing of replay, to start with the next load of its program, which the caller
    // asks for. Refused (a message) when the program file's SHA-256 differs, unless force.
    std::string startPlaying(const Replay& replay, bool force);
    void stopPlaying();

    // Between slices: takes note of the program's start and posts the replay's events that
    // are due. A playing ends after its last event and its end slice.
    void poll();

    const Replay& getReplay() const { return replay; }

private:
    void startClock(const std::tm& start);
    void stopClock();

    Taviko& machine;
    State state = State::Off;
    Replay replay;
    std::tm clockStart{};
    uint64_t programStarts = 0; // the machine's count when armed
    std::size_t nextEvent = 0;
};
