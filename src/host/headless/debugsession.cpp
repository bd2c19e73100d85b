/*
 * Runs a line-based debugger conversation over a machine that is advanced in slices. The runner
 * calls in between slices and the debugger calls in at a stop; both paths end in the same command
 * loop, which blocks on the input stream until a command hands the machine back. Such a command
 * just tells the debugger how to go on and returns true, and the resulting stop arrives later
 * through the listener call. Commands that look or change return false, so the loop reads on. Once
 * the quit flag is set, stops are ignored and the runner is told to end.
 */
#include "host/headless/debugsession.h"

#include "cpu/cpu.h"
#include "host/headless/screentext.h"
#include "input/keybuffer.h"
#include "isa/disassembler.h"
#include "main/calllog.h"
#include "main/taviko.h"
#include "memory/memory.h"
#include "thread/thread.h"

#include <algorithm>
#include <sstream>

namespace {

// Kept by hand beside the chain in execute, so a new command needs an entry in both. The short
// forms b, s, n, c and q are accepted there but not listed here.
constexpr const char* helpText =
    "break ADDR|LABEL [if COND]   stop there; COND: REG OP N or byte|half|word24 ADDR OP N\n"
    "watch [r|w|rw] ADDR[:LEN]    stop after an access (w: also writes by services)\n"
    "catch call N|NAME | fault | end\n"
    "delete N                     remove breakpoint, watchpoint or catch N\n"
    "ignore N COUNT               pass over breakpoint N COUNT times\n"
    "info breaks                  list them\n"
    "step [N] | next | finish | continue | until ADDR | slices N   run\n"
    "regs | x ADDR [LEN] | dis [ADDR] [N] | bt | threads | calls [N] | screen   look\n"
    "set REG=VALUE | poke ADDR VALUE [SIZE] | press BUTTON   change\n"
    "quit\n";

// Splits at any run of white space, so no word is empty; a blank text gives an empty list.
std::vector<std::string> words(const std::string& text) {
    std::istringstream s(text);
    std::vector<std::string> w;
    for (std::string word; s >> word;) {
        w.push_back(word);
    }
    return w;
}

// Pads to six digits, the width of a 24-bit address: 0x80 gives 0x000080. A larger value is not
// cut, it just prints wider.
std::string hex6(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06x", static_cast<unsigned>(v));
    return text;
}

// Input as an error shows it: control bytes as \xNN, and cut short, so that a hostile line
// cannot garble or flood the transcript.
std::string shown(const std::string& word, std::size_t longest) {
    std::string out;
    // The limit counts input bytes, not output characters. A control byte grows to four
    // characters, so a limit of 64 yields at most 256 plus the dots. With a limit of 2, the bytes
    // 'a', 0x01, 'b' give a\x01 followed by three dots.
    for (std::size_t i = 0; i < word.size() && i < longest; ++i) {
        const auto c = static_cast<unsigned char>(word[i]);
        if (c < 0x20 || c == 0x7F) {
            char text[8];
            std::snprintf(text, sizeof text, "\\x%02x", c);
            out += text;
        } else {
            out += static_cast<char>(c);
        }
    }
    return word.size() > longest ? out + "..." : out;
}

} // namespace

DebugSession::DebugSession(Taviko& machine, Debugger& debugger, const CallLog* calls,
                           std::istream& in, std::FILE* out, bool prompt)
    : machine(machine), debugger(debugger), calls(calls), in(in), out(out), prompt(prompt) {
    // The debugger keeps a pointer to this session until the destructor clears it, so the debugger
    // must outlive the session and the session must stay at its address.
    debugger.setListener(this);
}

DebugSession::~DebugSession() {
    debugger.setListener(nullptr);
}

// Adds a line end if the text lacks one, so callers may pass single phrases or finished lists; an
// empty text prints nothing. The flush lets a program reading the answers through a pipe see each
// one before it sends the next command.
void DebugSession::print(const std::string& text) {
    std::fputs(text.c_str(), out);
    if (!text.empty() && text.back() != '\n') {
        std::fputc('\n', out);
    }
    std::fflush(out);
}

// Both parts pass through shown because they can contain words from the input, such as an unknown
// command or a label that was not found.
void DebugSession::error(const std::string& command, const std::string& message) {
    print(shown(command, 64) + ": " + shown(message, 256));
}

std::string DebugSession::where(uint32_t address) const {
    const std::string label = debugger.describe(address);
    return hex6(address) + (label.empty() ? "" : std::string(" (") + label + ")");
}

Thread* DebugSession::thread() const {
    if (Thread* t = debugger.stoppedThread()) {
        return t;
    }
    return machine.getMainThread();
}

// The runner's entry point. Key releases go out first, even when quitting, so that a button
// pressed at the last prompt does not stay down.
bool DebugSession::betweenSlices() {
    for (uint16_t code : releases) {
        machine.postKey(code);
    }
    releases.clear();
    if (quitting) {
        return false;
    }
    // The runner may ask more than once between two slices.
    const uint64_t slice = machine.getSliceCount();
    // Repeated calls at the same slice count must not use up a "slices N". With N = 2 given at
    // count 10, a second call at 10 changes nothing, 11 leaves one and 12 opens the prompt.
    const bool advanced = slice != lastSlice;
    lastSlice = slice;
    // The first call opens the prompt before anything has run, which is the chance to set
    // breakpoints for the very first instruction. lastSlice is already set by then, so a "slices
    // N" given here counts from this slice.
    if (!started) {
        started = true;
        commandLoop();
    } else if (advanced && slicesRunning && slicesLeft > 0 && --slicesLeft == 0) {
        slicesRunning = false;
        const Thread* main = machine.getMainThread();
        print(std::string("ran to slice ") + std::to_string(machine.getSliceCount()) +
              (main != nullptr ? std::string(", main at ") + where(main->getCpu().registers.pc)
                               : ""));
        commandLoop();
    }
    // Read again here because the command loop above may just have met quit or the end of input.
    return !quitting;
}

// Does not open the prompt itself; the pause leads to a stop, and that reaches the user through
// stopped().
void DebugSession::interrupt() {
    debugger.pause();
}

void DebugSession::stopped(const DebugStop& stop) {
    // While the run is winding down, a breakpoint may still be hit; reporting it would open the
    // prompt of a session that has ended.
    if (quitting) {
        return;
    }
    // Any stop cancels a running "slices N". Otherwise its remaining count would go on after a
    // later continue and break in at a slice nobody asked for.
    slicesRunning = false;
    print(std::string("stopped at ") + where(stop.pc) + " in " + stop.threadName + ": " +
          stop.reason);
    // Blocks inside the debugger's call: the machine stays where it is until a command hands it
    // back.
    commandLoop();
}

void DebugSession::commandLoop() {
    std::string line;
    while (!quitting) {
        if (prompt) {
            std::fputs("(velmo) ", out);
            std::fflush(out);
        }
        // End of input acts as quit, so a script without a final quit still ends the run.
        if (!std::getline(in, line)) {
            quitting = true;
            break;
        }
        // The command has already told the debugger how to go on, so no resume is needed on this
        // path; quit leaves here too.
        if (execute(line)) {
            return;
        }
    }
    // Quit: nothing stops the machine again; the run ends before the next slice.
    debugger.resume();
}

// The result says who goes on: true lets the machine run, false reads another command. A run
// command with bad arguments returns false, so a typing mistake does not set the machine going.
bool DebugSession::execute(const std::string& line) {
    const std::vector<std::string> w = words(line);
    // Blank lines and lines starting with # are skipped, which lets a script carry remarks.
    // w[0][0] exists because words() gives no empty word.
    if (w.empty() || w[0][0] == '#') {
        return false;
    }
    const std::string& command = w[0];
    const std::vector<std::string> args(w.begin() + 1, w.end());
    // rest keeps the spacing that args loses. Only white space can precede the command, so the
    // first match is the command itself: "  set d0 = 5" leaves " d0 = 5".
    const std::size_t restAt = line.find(command) + command.size();
    const std::string rest = line.substr(std::min(restAt, line.size()));
    // A missing argument gives the fallback, while one that is present but unreadable gives
    // nullopt, so callers can tell "step" (one step) from "step" with a bad number (an error).
    // Numbers go through the same parser as addresses.
    auto count = [&](std::size_t index, uint32_t fallback) -> std::optional<uint32_t> {
        if (args.size() <= index) {
            return fallback;
        }
        return debugger.parseAddress(args[index]);
    };
    if (command == "quit" || command == "q") {
        quitting = true;
        debugger.resume();
        return true;
    }
    if (command == "help") {
        print(helpText);
    } else if (command == "break" || command == "b") {
        return doBreak(args, rest);
    } else if (command == "watch") {
        doWatch(args);
    } else if (command == "catch") {
        doCatch(args);
    } else if (command == "delete") {
        const auto n = count(0, 0);
        // The argument count is tested first, so nothing is removed unless exactly one number was
        // given. The same number space covers breakpoints, watchpoints and catches.
        if (args.size() != 1 || !n || !debugger.remove(static_cast<int>(*n))) {
            error(command,
                  args.empty() ? "which number?" : std::string("no breakpoint ") + args[0]);
        } else {
            print(std::string("deleted ") + args[0]);
        }
    } else if (command == "ignore") {
        const auto n = count(0, 0);
        const auto c = count(1, 0);
        if (args.size() != 2 || !n || !c || !debugger.setIgnore(static_cast<int>(*n), *c)) {
            error(command, "ignore N COUNT with N a breakpoint");
        } else {
            print(std::string("breakpoint ") + args[0] + " passes over its next " + args[1] +
                  " hits");
        }
    } else if (command == "info") {
        doInfo(args);
    } else if (command == "step" || command == "s") {
        const auto n = count(0, 1);
        // Zero is refused: it would hand the machine back with no step to stop after.
        if (!n || *n == 0 || args.size() > 1) {
            error(command, "step [N] with N a positive number");
            return false;
        }
        debugger.step(*n);
        return true;
    } else if (command == "next" || command == "n") {
        debugger.stepOver();
        return true;
    } else if (command == "finish") {
        debugger.stepOut();
        return true;
    } else if (command == "continue" || command == "c") {
        debugger.resume();
        return true;
    } else if (command == "until") {
        const auto a = args.size() == 1 ? debugger.parseAddress(args[0]) : std::nullopt;
        if (!a) {
            error(command, args.empty() ? "until ADDR"
                                        : std::string("no address or label '") + args[0] + "'");
            return false;
        }
        debugger.runTo(*a);
        return true;
    } else if (command == "slices") {
        const auto n = count(0, 0);
        if (args.size() != 1 || !n || *n == 0) {
            error(command, "slices N with N a positive number");
            return false;
        }
        // The debugger itself knows nothing of the slice count. It is told to run freely, and
        // betweenSlices counts down and opens the prompt again; a breakpoint on the way ends the
        // count early.
        debugger.resume();
        slicesLeft = *n;
        slicesRunning = true;
        return true;
    } else if (command == "regs") {
        const Thread* t = thread();
        print(t != nullptr ? Debugger::registerText(t->getCpu().registers) : "no main thread");
    } else if (command == "x") {
        doExamine(args);
    } else if (command == "dis") {
        doDisassemble(args);
    } else if (command == "bt") {
        doBacktrace();
    } else if (command == "threads") {
        doThreads();
    } else if (command == "calls") {
        doCalls(args);
    } else if (command == "set") {
        doSet(rest);
    } else if (command == "poke") {
        doPoke(args);
    } else if (command == "press") {
        doPress(args);
    } else if (command == "screen") {
        print(screenText(*machine.getCMLcd()));
    } else {
        error(command, "unknown command (help lists them)");
    }
    // Reached by the commands that look or change and by the unknown ones: the machine stays
    // stopped.
    return false;
}

// Returns false on each path, since setting a breakpoint does not start the machine; the bool lets
// execute return it directly.
bool DebugSession::doBreak(const std::vector<std::string>& args, const std::string& rest) {
    if (args.empty()) {
        error("break", "break ADDR|LABEL [if COND]");
        return false;
    }
    const auto address = debugger.parseAddress(args[0]);
    if (!address) {
        error("break", std::string("no address or label '") + args[0] + "'" +
                           (debugger.symbols().empty() ? " (no symbol file)" : ""));
        return false;
    }
    std::optional<Debugger::Condition> condition;
    if (args.size() > 1) {
        // The condition is cut from the raw text so that it reaches the parser as typed. For " 100
        // if COND" the match is at 4, and the condition starts 4 characters on, at 8.
        const std::size_t at = rest.find(" if ");
        if (args[1] != "if" || at == std::string::npos) {
            error("break", "what follows the address must be 'if COND'");
            return false;
        }
        std::string problem;
        // An unreadable condition refuses the whole breakpoint; setting it without the condition
        // would stop far too often.
        condition = debugger.parseCondition(rest.substr(at + 4), &problem);
        if (!condition) {
            error("break", problem);
            return false;
        }
    }
    const int n = debugger.addBreakpoint(*address, condition);
    print(std::string("breakpoint ") + std::to_string(n) + " at " + where(*address) +
          (condition ? std::string(" if ") + condition->text : ""));
    return false;
}

void DebugSession::doWatch(const std::vector<std::string>& args) {
    // i is the index of the range word: 0 without an access word, 1 after one. Without one, writes
    // are watched.
    std::size_t i = 0;
    Debugger::Access access = Debugger::Access::Write;
    if (!args.empty() && (args[0] == "r" || args[0] == "w" || args[0] == "rw")) {
        access = args[0] == "r"   ? Debugger::Access::Read
                 : args[0] == "w" ? Debugger::Access::Write
                                  : Debugger::Access::ReadWrite;
        i = 1;
    }
    // A lone r, w or rw is taken as the access word, so "watch r" gets the usage message even if a
    // label has that name.
    if (args.size() != i + 1) {
        error("watch", "watch [r|w|rw] ADDR[:LEN]");
        return;
    }
    const std::string& range = args[i];
    const std::size_t colon = range.find(':');
    // With no colon, find gives npos and substr takes the whole word as the address; the length is
    // then one byte.
    const auto address = debugger.parseAddress(range.substr(0, colon));
    const auto length = colon == std::string::npos ? std::optional<uint32_t>(1)
                                                   : debugger.parseAddress(range.substr(colon + 1));
    if (!address || !length || *length == 0 || *length > Memory::size || *address >= Memory::size) {
        error("watch", std::string("no address or length in '") + range + "'");
        return;
    }
    // Each watched byte is kept and compared after every instruction: a bound on them all
    // keeps a script of many large watches from taking the host's memory.
    constexpr uint64_t mostWatched = uint64_t{4} * Memory::size;
    // Starts from the new length, so the test covers the state after adding. Four watches over all
    // of memory reach the bound exactly and are allowed; one more byte is refused. The 64-bit sum
    // has ample room for this.
    uint64_t watched = *length;
    for (const Debugger::Watchpoint& w : debugger.watchpoints()) {
        watched += w.length;
    }
    if (watched > mostWatched) {
        error("watch", "the watchpoints would cover more than " + std::to_string(mostWatched) +
                           " bytes in all (delete some)");
        return;
    }
    const int n = debugger.addWatchpoint(*address, *length, access);
    const char* kind = access == Debugger::Access::Read    ? "r"
                       : access == Debugger::Access::Write ? "w"
                                                           : "rw";
    print(std::string("watchpoint ") + std::to_string(n) + ": " + kind + " " + where(*address) +
          ", " + std::to_string(*length) + " byte" + (*length == 1 ? "" : "s"));
}

void DebugSession::doCatch(const std::vector<std::string>& args) {
    // These two kinds take no further words; "catch fault x" falls through to the usage message
    // below.
    if (args.size() == 1 && (args[0] == "fault" || args[0] == "end")) {
        const bool fault = args[0] == "fault";
        const int n =
            debugger.addCatch(fault ? Debugger::Catch::Kind::Fault : Debugger::Catch::Kind::End);
        print(std::string("catch ") + std::to_string(n) + ": " + args[0]);
        return;
    }
    if (args.size() < 2 || args.size() > 3 || args[0] != "call") {
        error("catch", "catch call N|NAME | catch call GROUP N | catch fault | catch end");
        return;
    }
    std::string problem;
    // One word is a call number or name, two are a group and a number; parseCall sorts them out
    // and explains a failure in problem.
    const auto found = debugger.parseCall({args.begin() + 1, args.end()}, &problem);
    if (!found) {
        error("catch", problem);
        return;
    }
    const ServiceCalls::Call call = *found;
    const int n = debugger.addCatch(Debugger::Catch::Kind::Call, call.group, call.number);
    char number[16];
    std::snprintf(number, sizeof number, "0x%x", static_cast<unsigned>(call.number));
    // The answer names group and number even if a name was typed, so the user sees which call was
    // chosen. A call without a name ends after its number.
    print(std::string("catch ") + std::to_string(n) + ": call " +
          ServiceCalls::groupName(call.group) + " " + number +
          (call.name != nullptr ? std::string(" ") + call.name : ""));
}

void DebugSession::doInfo(const std::vector<std::string>& args) {
    if (args.size() != 1 || (args[0] != "breaks" && args[0] != "break")) {
        error("info", "info breaks");
        return;
    }
    // The three kinds live in separate lists but share their numbers, so each entry becomes a line
    // with its number, to be sorted together below.
    struct Item {
        int number;
        std::string text;
    };
    std::vector<Item> items;
    for (const Debugger::Breakpoint& b : debugger.breakpoints()) {
        std::string text = std::string("breakpoint at ") + where(b.address);
        if (b.condition) {
            text += std::string(" if ") + b.condition->text;
        }
        // Shown while hits are still to be passed over, so a breakpoint that seems not to work
        // explains itself.
        if (b.ignore > 0) {
            text += std::string(", ignore ") + std::to_string(b.ignore);
        }
        items.push_back({b.number, text + ", hits " + std::to_string(b.hits)});
    }
    for (const Debugger::Watchpoint& w : debugger.watchpoints()) {
        const char* kind = w.access == Debugger::Access::Read    ? "r"
                           : w.access == Debugger::Access::Write ? "w"
                                                                 : "rw";
        items.push_back({w.number, std::string("watchpoint ") + kind + " " + where(w.address) +
                                       std::string(", ") + std::to_string(w.length) +
                                       " bytes, hits " + std::to_string(w.hits)});
    }
    for (const Debugger::Catch& c : debugger.catches()) {
        std::string text = "catch ";
        if (c.kind == Debugger::Catch::Kind::Call) {
            char number[16];
            std::snprintf(number, sizeof number, "0x%x", static_cast<unsigned>(c.call));
            text += std::string("call ") + ServiceCalls::groupName(c.group) + " " + number;
        } else {
            text += c.kind == Debugger::Catch::Kind::Fault ? "fault" : "end";
        }
        items.push_back({c.number, text + ", hits " + std::to_string(c.hits)});
    }
    if (items.empty()) {
        print("no breakpoints, watchpoints or catches");
        return;
    }
    // Puts the merged kinds in number order, so a breakpoint 3 comes after a watchpoint 2.
    std::sort(items.begin(), items.end(),
              [](const Item& a, const Item& b) { return a.number < b.number; });
    std::string text;
    for (const Item& i : items) {
        text += std::to_string(i.number) + " " + i.text + "\n";
    }
    print(text);
}

void DebugSession::doExamine(const std::vector<std::string>& args) {
    const auto usage = [this] {
        error("x", "x ADDR [LEN] with ADDR at most 0xffffff and LEN at most 65536");
    };
    if (args.empty() || args.size() > 2) {
        usage();
        return;
    }
    const std::optional<uint32_t> at = debugger.parseAddress(args[0]);
    // An unreadable length becomes 0 and so fails the same test as a typed 0. With no length, one
    // row of 16 bytes is shown.
    const uint32_t length =
        args.size() > 1 ? debugger.parseAddress(args[1]).value_or(0) : uint32_t{16};
    // Addresses are 24 bits: beyond them a dump would wrap around to the start of memory.
    if (!at || *at > 0xFFFFFF || length == 0 || length > 0x10000) {
        usage();
        return;
    }
    const uint32_t from = *at;
    const unsigned char* ram = machine.getMemory().data();
    std::string text;
    // One row for each 16 bytes, counted from the start address and not aligned: a length of 20
    // gives a row of 16 and a row of 4.
    for (uint32_t offset = 0; offset < length; offset += 16) {
        char head[16];
        std::snprintf(head, sizeof head, "%06lx:", static_cast<unsigned long>(from + offset));
        text += head;
        for (uint32_t i = offset; i < length && i < offset + 16; ++i) {
            const uint32_t a = from + i;
            char byte[8];
            // The address space is larger than the memory array. The test keeps the read inside
            // the array, and an address beyond it shows as 00.
            std::snprintf(byte, sizeof byte, " %02x", a < Memory::size ? ram[a] : 0);
            text += byte;
        }
        text += '\n';
    }
    print(text);
}

void DebugSession::doDisassemble(const std::vector<std::string>& args) {
    const Thread* t = thread();
    const uint32_t pc = t != nullptr ? t->getCpu().registers.pc : 0;
    // Without an address the listing starts at the current thread's pc, or at 0 when there is no
    // thread.
    const std::optional<uint32_t> at =
        args.empty() ? std::optional<uint32_t>(pc) : debugger.parseAddress(args[0]);
    const uint32_t n = args.size() > 1 ? debugger.parseAddress(args[1]).value_or(0) : uint32_t{8};
    if (args.size() > 2 || !at.has_value() || n == 0 || n > 1000) {
        error("dis", "dis [ADDR] [N] with N at most 1000");
        return;
    }
    // Must come before the loop: the remaining size passed to the disassembler, Memory::size - a,
    // would wrap around for a larger address.
    if (*at >= Memory::size) {
        error("dis", hex6(*at) + " is outside device memory");
        return;
    }
    const unsigned char* ram = machine.getMemory().data();
    std::string text;
    uint32_t a = at.value_or(0);
    for (uint32_t i = 0; i < n && a < Memory::size; ++i) {
        // An address may have several labels; each goes on a line of its own above the
        // instruction.
        for (const std::string& label : debugger.symbols().labelsAt(a)) {
            text += label + ":\n";
        }
        std::string line;
        const uint32_t here = a;
        // The call returns how many bytes the instruction took, which leads to the next one. It is
        // told how many bytes remain, so that an instruction at the end of memory can be cut off
        // there.
        a += static_cast<uint32_t>(
            Disassembler::line(ram + a, Memory::size - a, a, &line, &debugger.symbols()));
        // The arrow needs an instruction that begins exactly at pc. A listing started in the
        // middle of an instruction may step over pc and show none.
        text += t != nullptr && here == pc ? "=> " : "   ";
        text += line + "\n";
    }
    print(text);
}

void DebugSession::doBacktrace() {
    const Thread* t = thread();
    if (t == nullptr) {
        print("no main thread");
        return;
    }
    std::string text;
    int frame = 0;
    // Frames are numbered from 0 in the order callStack gives them.
    for (const uint32_t v : debugger.callStack(*t)) {
        text += std::string("#") + std::to_string(frame++) + " " + where(v) + "\n";
    }
    print(text);
}

void DebugSession::doThreads() {
    std::string text;
    // The star marks the thread that regs, bt and set act on: the stopped one, or the main thread
    // if none is stopped.
    const Thread* current = thread();
    for (Thread* t : machine.getThreads()) {
        text += t == current ? "* " : "  ";
        text += debugger.threadName(t->getId()) + " at " + where(t->getCpu().registers.pc) + ", " +
                Debugger::stateName(*t->getState()) + "\n";
    }
    print(text.empty() ? "no threads" : text);
}

void DebugSession::doCalls(const std::vector<std::string>& args) {
    // Ten calls by default; a bad number is reported before the check for a missing log.
    const auto n = args.empty() ? std::optional<uint32_t>(10) : debugger.parseAddress(args[0]);
    if (args.size() > 1 || !n) {
        error("calls", "calls [N]");
        return;
    }
    if (calls == nullptr) {
        error("calls", "no call log");
        return;
    }
    std::string text;
    for (const std::string& line : calls->latest(*n)) {
        text += line + "\n";
    }
    print(text.empty() ? "no calls yet" : text);
}

void DebugSession::doSet(const std::string& rest) {
    // The first '=' divides the text, and both sides are then split into words, so "d0=5" and "d0
    // = 5" mean the same. With no '=' the value is empty and the usage message follows.
    const std::size_t eq = rest.find('=');
    const std::vector<std::string> name = words(rest.substr(0, std::min(eq, rest.size())));
    const std::vector<std::string> value =
        words(eq == std::string::npos ? std::string() : rest.substr(eq + 1));
    Thread* t = thread();
    if (name.size() != 1 || value.size() != 1) {
        error("set", "set REG=VALUE");
        return;
    }
    if (t == nullptr) {
        error("set", "no thread to set");
        return;
    }
    const auto v = debugger.parseAddress(value[0]);
    // A reference to the thread's own registers, so an assignment below changes the machine
    // directly and a new pc is where it goes on.
    Register& r = t->getCpu().registers;
    static const std::pair<const char*, uint32_t Register::*> names[] = {
        {"d0", &Register::d0}, {"d1", &Register::d1}, {"d2", &Register::d2},
        {"d3", &Register::d3}, {"a0", &Register::a0}, {"a1", &Register::a1},
        {"a2", &Register::a2}, {"a3", &Register::a3}, {"pc", &Register::pc}};
    if (!v) {
        error("set", std::string("no number '") + value[0] + "'");
        return;
    }
    for (const auto& [n, member] : names) {
        if (name[0] == n) {
            // These registers hold 24 bits, so higher bits are dropped: 0x1234567 is stored as
            // 0x234567. The answer prints the stored value, which shows the cut.
            r.*member = *v & 0xFFFFFF;
            print(name[0] + " = " + hex6(r.*member));
            return;
        }
    }
    // These two are 16 bits wide, so 0x12345 is stored as 0x2345. They stand apart because the
    // table above holds pointers to 32-bit members.
    if (name[0] == "mdr" || name[0] == "psw") {
        (name[0] == "mdr" ? r.mdr : r.psw) = static_cast<uint16_t>(*v);
        print(name[0] + " = " + hex6(*v & 0xFFFF));
        return;
    }
    error("set", std::string("no register '") + name[0] + "' (d0-d3, a0-a3, pc, mdr, psw)");
}

void DebugSession::doPoke(const std::vector<std::string>& args) {
    // Guards the indexing below: with too few words args[0] or args[1] would not exist.
    const bool shaped = args.size() >= 2 && args.size() <= 3;
    const std::optional<uint32_t> at = shaped ? debugger.parseAddress(args[0]) : std::nullopt;
    const std::optional<uint32_t> value = shaped ? debugger.parseAddress(args[1]) : std::nullopt;
    // One byte by default; an unreadable size becomes 0 and is refused with the other sizes
    // outside 1 to 3.
    const uint32_t size = args.size() == 3 ? debugger.parseAddress(args[2]).value_or(0) : 1;
    if (!shaped || !at.has_value() || !value.has_value() || size < 1 || size > 3 ||
        at.value_or(0) >= Memory::size) {
        error("poke", "poke ADDR VALUE [SIZE] with SIZE 1, 2 or 3 bytes");
        return;
    }
    debugger.poke(at.value_or(0), value.value_or(0), static_cast<int>(size));
    print("poked " + where(at.value_or(0)));
}

void DebugSession::doPress(const std::vector<std::string>& args) {
    // 0 stands for a wrong number of words as well as an unknown button, so one test covers both.
    const unsigned short bit = args.size() == 1 ? KeyBuffer::buttonBit(args[0]) : 0;
    if (bit == 0) {
        error("press", "press BUTTON with BUTTON one of filer menu el enter left up right down");
        return;
    }
    machine.postKey(static_cast<unsigned short>(KeyBuffer::pressed | bit));
    // The release waits for the next betweenSlices call, so it is not posted right behind the
    // press. Several presses at one prompt are all posted first, and their releases follow in the
    // same order.
    releases.push_back(static_cast<uint16_t>(KeyBuffer::released | bit));
    print(std::string("pressed ") + args[0]);
}
