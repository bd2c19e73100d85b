/*
 * Stops a running program at breakpoints, watchpoints, caught calls, faults and ends of steps, and
 * lets a listener act while it is stopped. The debugger sits in front of the CPU and call
 * observers it finds and passes their events on. Most checks run in beforeInstruction(); a match
 * calls stop(), which blocks in the listener, and the program goes on when that returns, in
 * whatever mode the listener chose. Any change to the breakpoints, watchpoints, mode or pause
 * request must be followed by rearm(), which installs the CPU observer only while something needs
 * it.
 */
#include "main/debugger.h"

#include "base/throwable.h"
#include "cpu/cpu.h"
#include "isa/disassembler.h"
#include "main/servicecalls.h"
#include "main/taviko.h"
#include "memory/memory.h"
#include "memory/memorycpu.h"
#include "thread/thread.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace {

constexpr uint32_t jsrRegisterLength = 2; // jsr (An): what pc has passed at a service call

std::string hex6(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06x", static_cast<unsigned>(v));
    return text;
}

// Decimal or 0x hexadecimal, nothing else.
std::optional<uint32_t> number(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    const bool hexadecimal =
        text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hexadecimal ? text.substr(2) : text;
    // Ten digits hold any 32-bit decimal number and cannot overflow the 64-bit sum, even in
    // hexadecimal; the range is checked after the loop.
    if (digits.empty() || digits.size() > 10) {
        return std::nullopt;
    }
    uint64_t v = 0;
    for (char c : digits) {
        const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                      : hexadecimal && std::isxdigit(static_cast<unsigned char>(c))
                          ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                          : -1;
        if (d < 0) {
            return std::nullopt;
        }
        v = v * (hexadecimal ? 16 : 10) + static_cast<uint64_t>(d);
    }
    if (v > 0xFFFFFFFFu) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(v);
}

// Returns a pointer into r, or null for an unknown name. mdr and psw are not in the table, so
// callers deal with them separately.
uint32_t* registerField(Register& r, const std::string& name) {
    static const std::pair<const char*, uint32_t Register::*> names[] = {
        {"d0", &Register::d0}, {"d1", &Register::d1}, {"d2", &Register::d2},
        {"d3", &Register::d3}, {"a0", &Register::a0}, {"a1", &Register::a1},
        {"a2", &Register::a2}, {"a3", &Register::a3}, {"pc", &Register::pc}};
    for (const auto& [n, member] : names) {
        if (name == n) {
            return &(r.*member);
        }
    }
    return nullptr;
}

} // namespace

// The observers present are saved before this object takes their place, so that events can be
// passed on and the observers put back later. The CPU observer stays as it is until rearm() finds
// a use for this one.
Debugger::Debugger(Taviko& machine)
    : machine(machine), nextCpu(machine.getCpuObserver()), nextCall(machine.getCallObserver()) {
    machine.setCallObserver(this);
    machine.setDebugger(this);
}

// Everything that makes rearm() want the CPU observer is cleared first, so that the call puts the
// former observer back, removes the memory watch and opens the threads' direct windows again.
Debugger::~Debugger() {
    breaks.clear();
    watches.clear();
    mode = Mode::Run;
    pausing = false;
    rearm();
    machine.setCallObserver(nextCall);
    machine.setDebugger(nullptr);
}

// Accepts a number, a label, or a label with an offset such as main+0x10. Numbers are tried first,
// so a label made only of digits cannot be reached.
std::optional<uint32_t> Debugger::parseAddress(const std::string& text) const {
    if (auto n = number(text)) {
        return n;
    }
    const std::size_t plus = text.find('+');
    const auto base = symbolTable.address(text.substr(0, plus));
    if (!base) {
        return std::nullopt;
    }
    if (plus == std::string::npos) {
        return base;
    }
    const auto offset = number(text.substr(plus + 1));
    if (!offset || *offset > 0xFFFFFFFFu - *base) {
        return std::nullopt; // no wrap around to a low address
    }
    return *base + *offset;
}

// Two words are a group and a number; one word is a service name or a tavsys number. On failure
// the reason goes to *error, which must not be null.
std::optional<ServiceCalls::Call> Debugger::parseCall(const std::vector<std::string>& words,
                                                      std::string* error) const {
    ServiceCalls::Call call;
    if (words.size() == 2) {
        const auto group = ServiceCalls::groupByName(words[0]);
        const auto number = parseAddress(words[1]);
        if (!group || !number || *group == ServiceCalls::Group::Unknown) {
            *error = "catch call GROUP N with GROUP tavsys, bios, lcd or ravuz";
            return std::nullopt;
        }
        call.group = *group;
        call.number = *number;
        return call;
    }
    if (words.size() != 1) {
        *error = "catch call N|NAME | catch call GROUP N";
        return std::nullopt;
    }
    // Names come first, so a service name wins over a label spelled the same way.
    if (const auto named = ServiceCalls::byName(words[0])) {
        return named;
    }
    if (const auto number = parseAddress(words[0]); number && *number < 0x400) {
        call.group = ServiceCalls::Group::Tavsys;
        call.number = *number;
        return call;
    }
    *error = "no service call '" + words[0] + "' (a tavsys number or a name)";
    return std::nullopt;
}

// There is no frame chain to follow, so the stack is searched upward from a3 for values that point
// just behind a jsr. The result is a guess: old data that happens to fit is listed too. The search
// ends after 0x400 bytes, at 32 frames or at the end of memory; the current pc is always the first
// entry.
std::vector<uint32_t> Debugger::callStack(const Thread& thread) const {
    const Register& r = thread.getCpu().registers;
    const unsigned char* ram = machine.getMemory().data();
    std::vector<uint32_t> frames{r.pc};
    for (uint32_t a = r.a3; a + 3 <= Memory::size && a < r.a3 + 0x400 && frames.size() < 32;
         a += 2) {
        // Three bytes, low first: 34 12 00 is 0x001234, and counts as a return address if, for
        // example, the byte at 0x1231 is 0xFD.
        const uint32_t v = ram[a] | ram[a + 1] << 8 | ram[a + 2] << 16;
        // After a jsr d16 (3 bytes), a jsr d24 (5) or a jsr (An) (2).
        const bool afterJsr =
            (v >= 3 && v < Memory::size && ram[v - 3] == 0xFD) ||
            (v >= 5 && v < Memory::size && ram[v - 5] == 0xF4 && ram[v - 4] == 0xE1) ||
            (v >= 2 && v < Memory::size && ram[v - 2] == 0xF0 && (ram[v - 1] & 0xF3) == 0x01);
        if (afterJsr) {
            frames.push_back(v);
            a += 2; // a return address fills its word
        }
    }
    return frames;
}

const char* Debugger::stateName(ThreadState state) {
    switch (state) {
    case threadstate::waitingKey:
        return "waiting for a key";
    case threadstate::waitingButton:
        return "waiting for a button";
    case threadstate::running:
        return "running";
    default:
        return "ended";
    }
}

std::string Debugger::describe(uint32_t address) const {
    // Further than this from a label, an address is more likely data than the label's code.
    constexpr uint32_t nearLabel = 0x400;
    return symbolTable.describe(address, nearLabel);
}

std::optional<Debugger::Condition> Debugger::parseCondition(const std::string& text,
                                                            std::string* error) const {
    // LEFT OP RIGHT, where LEFT is a register or "byte|half|word24 ADDR".
    const std::size_t at = text.find_first_of("=!<>");
    // The text is split at the operator and not at blanks, so d0==1 and d0 == 1 read the same. In
    // half 0x9000 >= 5 the left side gives half and 0x9000, the operator is >= and the value 5.
    std::size_t opLength = 1;
    if (at != std::string::npos && at + 1 < text.size() && text[at + 1] == '=') {
        opLength = 2;
    }
    std::istringstream left(at == std::string::npos ? std::string() : text.substr(0, at));
    std::istringstream right(at == std::string::npos ? std::string() : text.substr(at + opLength));
    const std::string opText = at == std::string::npos ? "" : text.substr(at, opLength);
    std::string first;
    std::string second;
    std::string extra;
    std::string valueText;
    // extra catches a third word on the left or a second one on the right; either makes the
    // condition invalid.
    left >> first >> second >> extra;
    right >> valueText >> extra;
    const bool sized = first == "byte" || first == "half" || first == "word24";
    // The last test demands an address after a size word and forbids a second word after a
    // register. A single = or ! is refused as well, so opText is one of the six operators from
    // here on.
    if (first.empty() || valueText.empty() || !extra.empty() || opText == "=" || opText == "!" ||
        (sized == second.empty())) {
        *error = "a condition is REG OP VALUE or byte|half|word24 ADDR OP VALUE";
        return std::nullopt;
    }
    Condition c;
    c.text = text.substr(text.find_first_not_of(" \t"));
    const std::string size = sized ? first : "";
    const std::string what = sized ? second : first;
    if (size.empty()) {
        // Serves only to check the name; its contents are not read.
        Register probe;
        if (registerField(probe, what) == nullptr && what != "mdr" && what != "psw") {
            *error = std::string("no register ") + what + " (d0-d3, a0-a3, pc, mdr, psw)";
            return std::nullopt;
        }
        c.reg = what;
    } else {
        const auto address = parseAddress(what);
        if (!address) {
            *error = std::string("no address or label ") + what;
            return std::nullopt;
        }
        c.address = *address;
        c.size = size == "byte" ? 1 : size == "half" ? 2 : 3;
    }
    static const std::pair<const char*, Condition::Op> ops[] = {
        {"==", Condition::Op::Eq}, {"!=", Condition::Op::Ne}, {"<", Condition::Op::Lt},
        {"<=", Condition::Op::Le}, {">", Condition::Op::Gt},  {">=", Condition::Op::Ge}};
    for (const auto& [t, op] : ops) {
        if (opText == t) {
            c.op = op;
        }
    }
    // The value may be a label too, so pc can be compared with a routine's name.
    const auto value = parseAddress(valueText);
    if (!value) {
        *error = std::string("no number ") + valueText;
        return std::nullopt;
    }
    c.value = *value;
    return c;
}

// Compares as unsigned 32-bit numbers: a register holding 0xFFFFFFFF is greater than 0, not less.
bool Debugger::holds(const Condition& c, const Register& r) const {
    uint32_t v = 0;
    if (!c.reg.empty()) {
        // registerField() needs a register set it may write to, hence the copy.
        Register copy = r;
        if (uint32_t* field = registerField(copy, c.reg)) {
            v = *field;
        } else {
            v = c.reg == "mdr" ? r.mdr : r.psw;
        }
    } else {
        const unsigned char* ram = machine.getMemory().data();
        for (int i = 0; i < c.size; ++i) {
            const uint32_t a = c.address + static_cast<uint32_t>(i);
            // Low byte first, with bytes beyond device memory taken as 0.
            v |= static_cast<uint32_t>(a < Memory::size ? ram[a] : 0) << (8 * i);
        }
    }
    switch (c.op) {
    case Condition::Op::Eq:
        return v == c.value;
    case Condition::Op::Ne:
        return v != c.value;
    case Condition::Op::Lt:
        return v < c.value;
    case Condition::Op::Le:
        return v <= c.value;
    case Condition::Op::Gt:
        return v > c.value;
    case Condition::Op::Ge:
        return v >= c.value;
    }
    return false;
}

int Debugger::addBreakpoint(uint32_t address, std::optional<Condition> condition, unsigned ignore) {
    Breakpoint b;
    // Breakpoints, watchpoints and catches share one counter, so a number names a single item and
    // remove() needs no kind.
    b.number = ++lastNumber;
    b.address = address;
    b.condition = std::move(condition);
    b.ignore = ignore;
    breaks.push_back(std::move(b));
    rearm();
    return lastNumber;
}

int Debugger::addWatchpoint(uint32_t address, uint32_t length, Access access) {
    Watchpoint w;
    w.number = ++lastNumber;
    w.address = address;
    // A length of 0 is taken as 1, so that the watchpoint covers at least its own address.
    w.length = std::max<uint32_t>(1, length);
    w.access = access;
    watches.push_back(std::move(w));
    // Must come before the next instruction is checked: changedWatch() indexes seen up to length,
    // and the present contents have to be the baseline.
    refreshWatches();
    rearm();
    return lastNumber;
}

// Needs no rearm(): catches are tested in beforeCall(), faulted() and programEnding(), which do
// not depend on the CPU observer.
int Debugger::addCatch(Catch::Kind kind, ServiceCalls::Group group, uint32_t call) {
    Catch c;
    c.number = ++lastNumber;
    c.kind = kind;
    c.group = group;
    c.call = call;
    catchList.push_back(c);
    return lastNumber;
}

bool Debugger::remove(int number) {
    const auto gone = [number](const auto& item) { return item.number == number; };
    const std::size_t before = breaks.size() + watches.size() + catchList.size();
    std::erase_if(breaks, gone);
    std::erase_if(watches, gone);
    std::erase_if(catchList, gone);
    // A hit noted but not yet reported goes with its watchpoint; otherwise the next instruction
    // would stop for a number that no longer exists.
    if (pendingWatch == number) {
        pendingWatch = 0;
    }
    rearm();
    return breaks.size() + watches.size() + catchList.size() != before;
}

// Covers breakpoints only; the number of a watchpoint or catch gives false.
bool Debugger::setIgnore(int number, unsigned count) {
    for (Breakpoint& b : breaks) {
        if (b.number == number) {
            b.ignore = count;
            return true;
        }
    }
    return false;
}

// Counts instructions of the stopped thread, or of all threads when called outside a stop. A count
// of 0 is taken as 1.
void Debugger::step(unsigned count) {
    mode = Mode::Step;
    stepsLeft = std::max(1u, count);
    modeCpu = current != nullptr ? &current->getCpu() : nullptr;
    rearm();
}

// Only a jsr needs special care; anything else is a single step. For a jsr the program runs until
// the same thread reaches the instruction behind it: a 3-byte jsr at 0x1000 sets the target
// 0x1003.
void Debugger::stepOver() {
    Thread* thread = current != nullptr ? current : machine.getMainThread();
    if (thread == nullptr) {
        step(1);
        return;
    }
    const Register& r = thread->getCpu().registers;
    std::string text;
    // With pc outside memory nothing is decoded, text stays empty and the call falls back to a
    // single step.
    std::size_t length = 1;
    if (r.pc < Memory::size) {
        length = Disassembler::decode(machine.getMemory().data() + r.pc, Memory::size - r.pc, r.pc,
                                      &text);
    }
    if (text.rfind("jsr", 0) != 0) {
        step(1);
        return;
    }
    mode = Mode::Over;
    modeCpu = &thread->getCpu();
    targetPc = r.pc + static_cast<uint32_t>(length);
    // The called routine may reach targetPc itself through recursion, but with a lower a3;
    // comparing the stack pointer tells that pass from the real return.
    targetA3 = r.a3;
    rearm();
}

// Runs until the present routine has returned. Nested calls return with a3 below the value saved
// here, so their returns are passed over.
void Debugger::stepOut() {
    Thread* thread = current != nullptr ? current : machine.getMainThread();
    mode = Mode::Out;
    modeCpu = thread != nullptr ? &thread->getCpu() : nullptr;
    targetA3 = thread != nullptr ? thread->getCpu().registers.a3 : 0;
    // Stopped at an rts: it runs as soon as the stop ends, past the check before it.
    outReturning = current != nullptr && isReturn(current->getCpu().registers.pc);
    rearm();
}

// A pc outside memory counts as no return instruction.
bool Debugger::isReturn(uint32_t pc) const {
    constexpr unsigned char rts = 0xFE;
    constexpr unsigned char rti = 0xEB;
    const unsigned char op = pc < Memory::size ? machine.getMemory().data()[pc] : 0;
    return op == rts || op == rti;
}

void Debugger::runTo(uint32_t address) {
    mode = Mode::To;
    // No thread is singled out: whichever reaches the address first stops.
    modeCpu = nullptr;
    targetPc = address;
    rearm();
}

void Debugger::resume() {
    mode = Mode::Run;
    modeCpu = nullptr;
    rearm();
}

// Only leaves a request; the stop comes at the next beforeInstruction(), for which rearm() may
// first have to install the observer.
void Debugger::pause() {
    pausing = true;
    rearm();
}

// Writes size bytes, low byte first, and drops those outside memory. The snapshots are renewed so
// that the user's own change does not count as a watchpoint hit.
void Debugger::poke(uint32_t address, uint32_t value, int size) {
    unsigned char* ram = machine.getMemory().data();
    for (int i = 0; i < size; ++i) {
        const uint32_t a = address + static_cast<uint32_t>(i);
        if (a < Memory::size) {
            ram[a] = static_cast<unsigned char>(value >> (8 * i));
        }
    }
    refreshWatches();
}

std::string Debugger::threadName(ThreadId id) const {
    const MainThread* main = machine.getMainThread();
    if (main != nullptr && main->getId() == id) {
        return "main";
    }
    return std::string("timer ") + std::to_string(id);
}

std::string Debugger::registerText(const Register& r) {
    char text[Register::textSize];
    r.toString(text);
    std::string out = text;
    if (!out.empty() && out.back() != '\n') {
        out += '\n';
    }
    return out;
}

// Threads are matched by the identity of their Cpu object; null when none of the machine's threads
// owns it.
Thread* Debugger::threadOf(const Cpu& cpu) const {
    for (Thread* t : machine.getThreads()) {
        if (&t->getCpu() == &cpu) {
            return t;
        }
    }
    return nullptr;
}

void Debugger::rearm() {
    const bool want = !breaks.empty() || !watches.empty() || mode != Mode::Run || pausing;
    // The observer is exchanged only when the need changes. Disarmed, the former observer is
    // installed directly and this object costs nothing per instruction.
    if (want != armed) {
        armed = want;
        machine.setCpuObserver(want ? this : nextCpu);
    }
    MemoryForCpu* view = machine.getMemoryForCpu();
    const bool close = !watches.empty();
    if (close) {
        // The memory view gets one range that encloses all watchpoints: 2 bytes at 0x1000 and 1
        // byte at 0x2000 give 0x1000 up to, but not including, 0x2001. Accesses between them are
        // reported too, and noteAccess() sorts them out.
        uint32_t low = 0xFFFFFFFF;
        uint32_t high = 0;
        for (const Watchpoint& w : watches) {
            low = std::min(low, w.address);
            high = std::max(high, w.address + w.length);
        }
        view->setAccessWatch(this, low, high);
    } else {
        view->setAccessWatch(nullptr, 0, 0);
    }
    // Watchpoints rely on the memory view, so the direct windows of all threads stay shut while
    // any watchpoint is set. Threads started later are dealt with in beforeInstruction().
    if (close != windowClosed) {
        windowClosed = close;
        for (Thread* t : machine.getThreads()) {
            t->getCpu().setDirectWindow(!close);
        }
    }
}

// Makes the present memory contents the baseline for changedWatch(). Call it after any change that
// must not be reported.
void Debugger::refreshWatches() {
    const unsigned char* ram = machine.getMemory().data();
    for (Watchpoint& w : watches) {
        w.seen.resize(w.length);
        for (uint32_t i = 0; i < w.length; ++i) {
            const uint32_t a = w.address + i;
            w.seen[i] = a < Memory::size ? ram[a] : 0;
        }
    }
}

// Finds watched bytes that differ from their snapshot, which also shows writes that did not come
// through noteAccess(). Storing a value equal to the old one goes unnoticed here.
const Debugger::Watchpoint* Debugger::changedWatch() {
    const unsigned char* ram = machine.getMemory().data();
    const Watchpoint* changed = nullptr;
    for (Watchpoint& w : watches) {
        if ((static_cast<int>(w.access) & static_cast<int>(Access::Write)) == 0) {
            continue;
        }
        for (uint32_t i = 0; i < w.length; ++i) {
            const uint32_t a = w.address + i;
            const unsigned char now = a < Memory::size ? ram[a] : 0;
            if (now != w.seen[i]) {
                // All watchpoints are brought up to date even after the first change is found, or
                // the same change would be reported again at the next instruction. Only the first
                // is returned.
                w.seen[i] = now;
                if (changed == nullptr) {
                    changed = &w;
                }
            }
        }
    }
    return changed;
}

// Receives accesses from the memory view while an instruction is under way. It only notes the hit;
// the stop follows in beforeInstruction() when that instruction is done. The first hit is kept
// until then and later ones are not counted.
void Debugger::noteAccess(unsigned long address, int size, bool write) {
    if (pendingWatch != 0) {
        return;
    }
    for (Watchpoint& w : watches) {
        const bool wanted = (static_cast<int>(w.access) &
                             static_cast<int>(write ? Access::Write : Access::Read)) != 0;
        // Tests whether the two ranges overlap. For a watchpoint of 2 bytes at 0x9000, a 3-byte
        // access at 0x8FFE ends at 0x9001 and hits, while a 2-byte access there ends at 0x9000 and
        // misses.
        if (wanted && address < w.address + w.length && address + size > w.address) {
            ++w.hits;
            pendingWatch = w.number;
            char text[128];
            std::snprintf(text, sizeof text, "watchpoint %d: %s of %d byte%s at 0x%06lx by %s",
                          w.number, write ? "write" : "read", size, size == 1 ? "" : "s", address,
                          hex6(runningPc).c_str());
            pendingReason = text;
            return;
        }
    }
}

// Reports a stop and returns when the listener does; until then the emulated program stands still.
// Callers return straight afterwards, because the listener may have changed the lists they were
// walking.
void Debugger::stop(Thread* thread, uint32_t pc, DebugStop::Kind kind, int number,
                    std::string reason) {
    // Reset before the listener runs, not after it, so that a step or run-to requested during the
    // stop survives.
    mode = Mode::Run;
    modeCpu = nullptr;
    outReturning = false;
    pausing = false;
    DebugStop s;
    s.kind = kind;
    s.pc = pc;
    s.thread = thread != nullptr ? thread->getId() : 0;
    s.threadName = thread != nullptr ? threadName(s.thread) : "main";
    s.number = number;
    s.reason = std::move(reason);
    // While this is set, the observer methods still pass events on but start no second stop inside
    // the first.
    stopping = true;
    // Valid only during the listener's call; step(), stepOver() and stepOut() use it to pick the
    // thread.
    current = thread;
    if (listener != nullptr) {
        listener->stopped(s);
    }
    stopping = false;
    current = nullptr;
    refreshWatches(); // what the user changed while stopped is no hit
    // Takes up the mode the listener chose, or takes the observer out when nothing is left to
    // check.
    rearm();
}

void Debugger::beforeInstruction(const Cpu& cpu) {
    if (nextCpu != nullptr) {
        nextCpu->beforeInstruction(cpu);
    }
    if (stopping) {
        return;
    }
    const Register& r = cpu.registers;
    const uint32_t pc = r.pc;
    if (!watches.empty()) {
        if (windowClosed && cpu.isDirectWindowOpen()) {
            // A thread started since the watchpoints were set.
            if (Thread* t = threadOf(cpu)) {
                t->getCpu().setDirectWindow(false);
            }
        }
        // Called even when noteAccess() already has a hit, to bring the snapshots up to date; the
        // test of pendingWatch then keeps one write from counting twice.
        const Watchpoint* changed = changedWatch();
        if (changed != nullptr && pendingWatch == 0) {
            char text[128];
            std::snprintf(text, sizeof text, "watchpoint %d: written by %s", changed->number,
                          serviceJustRan ? (std::string("the service ") + lastService).c_str()
                                         : "the system");
            for (Watchpoint& w : watches) {
                if (w.number == changed->number) {
                    ++w.hits;
                }
            }
            pendingWatch = changed->number;
            pendingReason = text;
        }
        // The flag covers only the span since the previous instruction, so a later change is not
        // blamed on an old service call.
        serviceJustRan = false;
        if (pendingWatch != 0) {
            const int n = pendingWatch;
            // Cleared before the stop; left set, it would stop the program again at the next
            // instruction.
            pendingWatch = 0;
            stop(threadOf(cpu), pc, DebugStop::Kind::Watchpoint, n, pendingReason);
            return;
        }
    }
    // Remembered so that noteAccess() can name the instruction that made an access.
    runningPc = pc;
    if (pausing) {
        stop(threadOf(cpu), pc, DebugStop::Kind::Pause, 0, "paused");
        return;
    }
    // A null modeCpu lets any thread complete the step or run.
    const bool mine = modeCpu == nullptr || modeCpu == &cpu;
    switch (mode) {
    case Mode::Run:
        break;
    case Mode::Step:
        // Instructions of other threads do not use up the count. With step(3) at a stop, the
        // checks before the next three instructions count 2, 1 and 0, so three instructions have
        // run when it stops.
        if (mine && --stepsLeft == 0) {
            stop(threadOf(cpu), pc, DebugStop::Kind::Step, 0, "step");
            return;
        }
        break;
    case Mode::Over:
        if (mine && pc == targetPc && r.a3 >= targetA3) {
            stop(threadOf(cpu), pc, DebugStop::Kind::Step, 0, "step");
            return;
        }
        break;
    case Mode::To:
        if (pc == targetPc) {
            stop(threadOf(cpu), pc, DebugStop::Kind::Location, 0,
                 std::string("reached ") + hex6(pc));
            return;
        }
        break;
    case Mode::Out:
        if (!mine) {
            break;
        }
        // Set at this thread's previous instruction, which was the return; it has run by now and
        // pc is back in the caller.
        if (outReturning) {
            stop(threadOf(cpu), pc, DebugStop::Kind::Step, 0, "finished");
            return;
        }
        outReturning = r.a3 >= targetA3 && isReturn(pc);
        break;
    }
    for (Breakpoint& b : breaks) {
        // A breakpoint whose condition fails is not a hit, so it neither raises the counter nor
        // uses up an ignore.
        if (b.address != pc || (b.condition && !holds(*b.condition, r))) {
            continue;
        }
        ++b.hits;
        // Ignored passes still count as hits: with ignore at 2 the program stops at the third, and
        // hits is then 3.
        if (b.ignore > 0) {
            --b.ignore;
            continue;
        }
        std::string reason = std::string("breakpoint ") + std::to_string(b.number);
        if (b.condition) {
            reason += std::string(" (") + b.condition->text + ")";
        }
        stop(threadOf(cpu), pc, DebugStop::Kind::Breakpoint, b.number, std::move(reason));
        return;
    }
}

void Debugger::beforeCall(ThreadId thread, const Register& regs, unsigned long target) {
    if (nextCall != nullptr) {
        nextCall->beforeCall(thread, regs, target);
    }
    if (!armed && catchList.empty()) {
        return; // nothing would read the name: a program may call services 30,000 times a second
    }
    const ServiceCalls::Call call = ServiceCalls::identify(regs, target, machine.getMemory());
    // Kept beyond this call, because a watchpoint stop at the next instruction names the service
    // that changed the memory.
    lastService = ServiceCalls::label(call);
    if (stopping) {
        return;
    }
    for (Catch& c : catchList) {
        if (c.kind != Catch::Kind::Call || c.group != call.group || c.call != call.number) {
            continue;
        }
        ++c.hits;
        // Stays null when no thread has this id; the stop is then reported under main with id 0.
        Thread* t = nullptr;
        for (Thread* candidate : machine.getThreads()) {
            if (candidate->getId() == thread) {
                t = candidate;
            }
        }
        stop(t, regs.pc - jsrRegisterLength, DebugStop::Kind::Call, c.number,
             std::string("call ") + lastService);
        return;
    }
}

void Debugger::afterCall(ThreadId thread, const Register& regs, unsigned long target) {
    if (nextCall != nullptr) {
        nextCall->afterCall(thread, regs, target);
    }
    // Read and cleared by beforeInstruction() to tell a service's write from one made by the
    // system.
    serviceJustRan = true;
}

void Debugger::faulted(Thread& thread, const TavikoException& fault, const std::string& line) {
    for (Catch& c : catchList) {
        if (c.kind == Catch::Kind::Fault) {
            ++c.hits;
            // The registers carried by the exception are preferred; the thread's present pc is
            // used when it carries none.
            const Register* r = fault.getRegisters();
            stop(&thread, r != nullptr ? r->pc : thread.getCpu().registers.pc,
                 DebugStop::Kind::Fault, c.number, std::string("fault: ") + line);
            return;
        }
    }
}

void Debugger::programEnding(Thread& thread) {
    // A step or run that can no longer finish because its thread is ending must still be reported,
    // or the user would wait for a stop that never comes.
    const bool stepping = mode != Mode::Run && (modeCpu == nullptr || modeCpu == &thread.getCpu());
    for (Catch& c : catchList) {
        if (c.kind == Catch::Kind::End || stepping) {
            if (c.kind == Catch::Kind::End) {
                ++c.hits;
            }
            stop(&thread, thread.getCpu().registers.pc, DebugStop::Kind::End,
                 c.kind == Catch::Kind::End ? c.number : 0, "program ended");
            return;
        }
    }
    // Reached only when there are no catches at all; the stop then carries the number 0.
    if (stepping) {
        stop(&thread, thread.getCpu().registers.pc, DebugStop::Kind::End, 0, "program ended");
    }
}
