#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class Option;

// A replay file: what a recorded run started from and its input, one event a line, so the
// run can be played again. Text:
//
//   velmo-replay 1
//   program /path/to/prog.exf
//   sha256 <64 hex digits of the program file>
//   set Common.Speed.CpuSpeed=100          (the settings that change the device's behaviour)
//   clock 2024-05-06 12:34:56              (the calendar clock at slice 0)
//   state start.vst                        (the run starts from this save state; optional,
//                                           relative to the replay's folder)
//   end 640                                (the slice the recording stopped before; optional)
//   12 press enter                         (SLICE press|release BUTTON, or SLICE key CODE)
//
// '#' lines and blank lines are ignored; events are in slice order.
class Replay {
public:
    static constexpr int version = 1;
    // Lines longer or files larger than these are refused: a replay is a few kilobytes.
    static constexpr std::size_t fileLimit = std::size_t{64} << 20;

    struct Event {
        uint64_t slice = 0;
        uint16_t code = 0; // the key code posted before the slice
        bool operator==(const Event&) const = default;
    };

    std::string program;
    std::string sha256;
    std::vector<std::pair<std::string, std::string>> settings;
    std::string clock; // "YYYY-MM-DD HH:MM:SS"; empty: none
    std::string state; // the save state the run starts from; empty: the program's start
    std::optional<uint64_t> end;
    std::vector<Event> events;

    // The settings a replay keeps: those that change what the device does.
    static const std::vector<const char*>& behaviourSettings();
    // Those settings' values in options.
    static std::vector<std::pair<std::string, std::string>> settingsOf(const Option& options);

    // Reads a replay's text; false with "LINE: message" in *error.
    bool parse(const std::string& text, std::string* error);
    // Reads the file; false with a message naming it.
    bool read(const std::string& path, std::string* error);
    std::string text() const;
    bool write(const std::string& path, std::string* error) const;
};
