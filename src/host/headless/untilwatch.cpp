/*
 * Decides when a run should stop and what exit code it gives. resolveLabels() must fill in the
 * label addresses first, because the constructor copies the Pc ones into pcAddresses.
 * beforeInstruction() then marks those that are reached and passes the call on to next, while
 * check(), meant for once a slice, weighs the conditions by way of holds(). exitCode() reads a
 * memory byte or a register, from lastMainRegisters when the main thread is gone.
 */
#include "host/headless/untilwatch.h"

#include "cpu/cpu.h"
#include "host/headless/screentext.h"
#include "isa/symboltable.h"
#include "main/taviko.h"
#include "memory/memory.h"
#include "thread/thread.h"

#include <algorithm>
#include <filesystem>

std::string UntilWatch::resolveLabels(std::vector<UntilCondition>& conditions,
                                      const std::string& program) {
    const bool needed = std::any_of(conditions.begin(), conditions.end(),
                                    [](const UntilCondition& c) { return !c.label.empty(); });
    // Without labels the symbol file is not touched, so it need not exist.
    if (!needed) {
        return {};
    }
    const std::string path = std::filesystem::path(program).replace_extension(".sym").string();
    SymbolTable symbols;
    std::string error;
    if (!symbols.read(path, &error)) {
        return "--until needs the labels of " + path + ": " + error;
    }
    for (UntilCondition& c : conditions) {
        if (c.label.empty()) {
            continue;
        }
        const auto address = symbols.address(c.label);
        if (!address) {
            return "--until " + c.text + ": no label '" + c.label + "' in " + path;
        }
        c.address = *address;
    }
    return {};
}

UntilWatch::UntilWatch(std::vector<UntilCondition> conditions,
                       std::optional<ExitCodeSource> exitCode, Taviko& machine, CpuObserver* next)
    : conditions(std::move(conditions)), exitCodeSource(std::move(exitCode)), machine(machine),
      next(next) {
    // this-> is needed: the parameter of the same name has been moved from and hides the member.
    for (const UntilCondition& c : this->conditions) {
        if (c.kind == UntilCondition::Kind::Pc) {
            pcAddresses.push_back(c.address);
        }
    }
    pcReached.assign(pcAddresses.size(), false);
    watchesRegisters = exitCodeSource && !exitCodeSource->reg.empty();
}

bool UntilWatch::wantsInstructions() const {
    return !pcAddresses.empty() || watchesRegisters;
}

void UntilWatch::beforeInstruction(const Cpu& cpu) {
    const uint32_t pc = cpu.registers.pc;
    for (std::size_t i = 0; i < pcAddresses.size(); ++i) {
        if (pcAddresses[i] == pc) {
            // Stays set, so an address passed in the middle of a slice is still seen by the next
            // check().
            pcReached[i] = true;
        }
    }
    if (watchesRegisters) {
        // A program's last registers outlive its main thread, for an exit code read at the end.
        const MainThread* main = machine.getMainThread();
        if (main != nullptr && &main->getCpu() == &cpu) {
            lastMainRegisters = cpu.registers;
        }
    }
    if (next != nullptr) {
        next->beforeInstruction(cpu);
    }
}

const UntilCondition* UntilWatch::check() {
    bool idleSeen = false;
    const UntilCondition* found = nullptr;
    // Goes on after a match, so that the idle count is kept up; the first condition in the list
    // that holds is returned.
    for (const UntilCondition& c : conditions) {
        if (c.kind == UntilCondition::Kind::Idle && !idleSeen) {
            // Counted once a slice, whichever idle conditions there are.
            idleSeen = true;
            const ThreadState state = *machine.getMainThreadState();
            const bool waiting =
                state == threadstate::waitingKey || state == threadstate::waitingButton;
            // The last text moves to previousScreen and the older buffer is filled anew, which
            // saves an allocation.
            screen.swap(previousScreen);
            screenText(*machine.getCMLcd(), screen);
            // A changed screen or a thread that is not waiting starts the count at 0 again; with
            // slices 3, three checks in a row must qualify.
            idleSlices = waiting && screen == previousScreen ? idleSlices + 1 : 0;
        }
        if (found == nullptr && holds(c)) {
            found = &c;
        }
    }
    return found;
}

bool UntilWatch::holds(const UntilCondition& c) {
    switch (c.kind) {
    case UntilCondition::Kind::Pc: {
        // Of equal addresses find gives the first, which is enough as beforeInstruction() marks
        // them all.
        const auto at = std::find(pcAddresses.begin(), pcAddresses.end(), c.address);
        return pcReached[static_cast<std::size_t>(at - pcAddresses.begin())];
    }
    case UntilCondition::Kind::Memory: {
        const uint8_t* ram = machine.getMemory().data();
        uint32_t value = 0;
        // Builds the value from the highest byte down, as memory is little-endian: bytes 34 12
        // with 16 bits give 0x1234.
        for (int i = c.bits / 8 - 1; i >= 0; --i) {
            value = value << 8 | ram[c.address + static_cast<uint32_t>(i)];
        }
        return value == c.value;
    }
    case UntilCondition::Kind::End:
        return *machine.getState() == tavikostate::idle;
    case UntilCondition::Kind::Idle:
        return idleSlices >= c.slices;
    }
    return false;
}

std::optional<int> UntilWatch::exitCode() const {
    if (!exitCodeSource) {
        return std::nullopt;
    }
    if (exitCodeSource->reg.empty()) {
        return machine.getMemory().data()[exitCodeSource->address];
    }
    const MainThread* main = machine.getMainThread();
    const Register& r = main != nullptr ? main->getCpu().registers : lastMainRegisters;
    const std::string& name = exitCodeSource->reg;
    // A name not listed gives psw, so reg must hold a known register name by now.
    const uint32_t value = name == "d0"    ? r.d0
                           : name == "d1"  ? r.d1
                           : name == "d2"  ? r.d2
                           : name == "d3"  ? r.d3
                           : name == "a0"  ? r.a0
                           : name == "a1"  ? r.a1
                           : name == "a2"  ? r.a2
                           : name == "a3"  ? r.a3
                           : name == "pc"  ? r.pc
                           : name == "mdr" ? r.mdr
                                           : r.psw;
    // Only the low byte is kept: 0x103 gives 3.
    return static_cast<int>(value & 0xFF);
}
