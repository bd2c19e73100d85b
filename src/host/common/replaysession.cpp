/*
 * Records keys with the slice they came before, and plays them back at the same slices. Starting
 * either one only arms it and notes the machine's count of program starts; poll sees that count
 * change and begins the real recording or playing. The state is shared by both, so one excludes
 * the other. Stopping returns the calendar clock to the host's time.
 */
#include "host/common/replaysession.h"

#include "host/common/sha256.h"
#include "host/common/sliceclock.h"
#include "main/taviko.h"
#include "wbios/watchdt.h"

#include <memory>

ReplaySession::ReplaySession(Taviko& machine) : machine(machine) {}

std::string ReplaySession::startRecording(const std::string& program, const Option& options,
                                          const std::tm& start) {
    if (state != State::Off) {
        return "a replay is already being recorded or played";
    }
    replay = Replay();
    replay.program = program;
    replay.sha256 = Sha256::ofFile(program);
    if (replay.sha256.empty()) {
        return "cannot read the program " + program;
    }
    replay.settings = Replay::settingsOf(options);
    replay.clock = SliceClock::format(start);
    clockStart = start;
    // Taken when arming, so the caller must ask for the load afterwards; a load before this would
    // not be noticed.
    programStarts = machine.getProgramStarts();
    state = State::RecordingArmed;
    return {};
}

std::string ReplaySession::stopRecording(const std::string& path) {
    if (!isRecording()) {
        return "no replay is being recorded";
    }
    // A recording still armed saw no slice of the program, so it ends at 0 without events.
    replay.end = state == State::Recording ? machine.getSliceCount() : 0;
    state = State::Off;
    stopClock();
    std::string error;
    return replay.write(path, &error) ? std::string() : error;
}

void ReplaySession::noteKey(uint16_t code) {
    // Keys posted while only armed came before slice 0 and are not kept.
    if (state == State::Recording) {
        replay.events.push_back({machine.getSliceCount(), code});
    }
}

std::string ReplaySession::startPlaying(const Replay& r, bool force) {
    if (state != State::Off) {
        return "a replay is already being recorded or played";
    }
    const std::string hash = Sha256::ofFile(r.program);
    if (hash.empty()) {
        return "cannot read the replay's program " + r.program;
    }
    if (hash != r.sha256 && !force) {
        return "the program " + r.program + " is not the one the replay was recorded with";
    }
    std::tm start{};
    // A replay without a clock is accepted; poll then leaves the host's time in place.
    if (!r.clock.empty() && !SliceClock::parse(r.clock, &start)) {
        return "the replay's clock is no time: " + r.clock;
    }
    replay = r;
    clockStart = start;
    nextEvent = 0;
    programStarts = machine.getProgramStarts();
    state = State::PlayingArmed;
    return {};
}

void ReplaySession::stopPlaying() {
    if (isPlaying()) {
        state = State::Off;
        stopClock();
    }
}

void ReplaySession::poll() {
    if ((state == State::RecordingArmed || state == State::PlayingArmed) &&
        machine.getProgramStarts() != programStarts) {
        state = state == State::RecordingArmed ? State::Recording : State::Playing;
        if (state == State::Recording || !replay.clock.empty()) {
            startClock(clockStart);
        }
    }
    if (state != State::Playing) {
        return;
    }
    const uint64_t slice = machine.getSliceCount();
    // With events at slices 12, 12 and 15, a poll at slice 12 posts the first two and leaves
    // nextEvent at 2. Using <= also posts events whose slice has already passed.
    while (nextEvent < replay.events.size() && replay.events[nextEvent].slice <= slice) {
        machine.postKey(replay.events[nextEvent].code);
        ++nextEvent;
    }
    // With end 640 the playing goes on after the last event until slice 640; without an end it
    // stops once the last event is posted.
    if (nextEvent == replay.events.size() && slice >= replay.end.value_or(0)) {
        stopPlaying();
    }
}

void ReplaySession::startClock(const std::tm& start) {
    machine.getWatchDT()->setClock(std::make_unique<SliceClock>(start, machine));
}

void ReplaySession::stopClock() {
    machine.getWatchDT()->setClock(nullptr); // the host's time again
}
