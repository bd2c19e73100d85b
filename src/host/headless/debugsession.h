#pragma once

#include "main/debugger.h"

#include <cstdint>
#include <cstdio>
#include <istream>
#include <string>
#include <vector>

class CallLog;
class Taviko;

// velmo-headless --debug: commands from a stream, one a line, answers on out. Commands are
// read before the first slice, at every stop and after a "slices N" has run; the commands that
// run the machine (step, next, finish, continue, until, slices) hand it back. End of input is
// quit. An error names its command and the session goes on.
class DebugSession : public DebugListener {
public:
    // machine, debugger, calls (null: no call log kept) and in stay with the caller. prompt:
    // "(velmo) " before each command (a terminal).
    DebugSession(Taviko& machine, Debugger& debugger, const CallLog* calls, std::istream& in,
                 std::FILE* out, bool prompt);
    ~DebugSession() override;
    DebugSession(const DebugSession&) = delete;
    DebugSession& operator=(const DebugSession&) = delete;

    // Before each slice: false once the session has ended (quit, end of input).
    bool betweenSlices();
    // From a signal handler's flag, between slices: stop at the next instruction.
    void interrupt();
    void stopped(const DebugStop& stop) override;

    // One command; true when it hands the machine back. For tests and the loop.
    bool execute(const std::string& line);
    bool hasQuit() const { return quitting; }

private:
    // Reads and carries out commands until one hands the machine back or input ends.
    void commandLoop();
    void print(const std::string& text);
    void error(const std::string& command, const std::string& message);
    // The thread commands act on: the stopped one, else the main thread; null: none.
    Thread* thread() const;
    std::string where(uint32_t address) const;

    // The commands; each gets the words after its name.
    bool doBreak(const std::vector<std::string>& args, const std::string& rest);
    void doWatch(const std::vector<std::string>& args);
    void doCatch(const std::vector<std::string>& args);
    void doInfo(const std::vector<std::string>& args);
    void doExamine(const std::vector<std::string>& args);
    void doDisassemble(const std::vector<std::string>& args);
    void doBacktrace();
    void doThreads();
    void doCalls(const std::vector<std::string>& args);
    void doSet(const std::string& rest);
    void doPoke(const std::vector<std::string>& args);
    void doPress(const std::vector<std::string>& args);

    Taviko& machine;
    Debugger& debugger;
    const CallLog* calls;
    std::istream& in;
    std::FILE* out;
    bool prompt;
    bool started = false;
    uint64_t lastSlice = 0; // the slice count at the last call of betweenSlices
    bool quitting = false;
    uint64_t slicesLeft = 0; // of a "slices N" running now
    bool slicesRunning = false;
    std::vector<uint16_t> releases; // key codes to post before the next slice
};
