#include "main/taviko.h"

#include "base/throwable.h"
#include "directory/tavikodirectory.h"
#include "directory/unixdirectory.h"
#include "filer/marloini.h"
#include "input/keybuffer.h"
#include "isa/assembler.h"
#include "lcd/fakelcd.h"
#include "lcd/testenv.h"
#include "main/exffile.h"
#include "memory/memoryinside.h"
#include "memory/tavaddress.h"
#include "ravuz/fdmgr.h"
#include "ravuz/ravuz_findfile.h"
#include "support/tempdir.h"
#include "thread/thread.h"
#include "wbios/watchdt.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A host that drives a machine by its real slices: before every slice it runs a script (given
// the slices run so far), which may make requests or stop the run; the run also stops after
// `limit` slices and when a shutdown request has been carried out.
class ScriptedHost {
public:
    explicit ScriptedHost(std::unique_ptr<Taviko> machine) : machine(std::move(machine)) {}
    Taviko* operator->() const { return machine.get(); }
    Taviko& operator*() const { return *machine; }

    std::function<void(ScriptedHost&, uint64_t)> script;
    uint64_t limit = 100000;
    int polls = 0;

    void stop() { stopped = true; }
    void run() {
        while (!machine->isFinished()) {
            ++polls;
            if (script) {
                script(*this, machine->getSliceCount());
            }
            if (stopped || machine->getSliceCount() >= limit || polls > 1000000) {
                return;
            }
            machine->runSlice();
        }
    }

private:
    std::unique_ptr<Taviko> machine;
    bool stopped = false;
};

class Machine : public ::testing::Test {
protected:
    Machine() { options.set_root_directory(root.root().c_str()); }

    // Assembles source (".org 0x8000" first) into root/name; returns the host path.
    std::string program(const std::string& name, const std::string& source) {
        Assembler as;
        EXPECT_TRUE(as.assembleText(".org 0x8000\n" + source + "\n"))
            << (as.errors().empty() ? "" : as.errors()[0]);
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(as.exf("start", &bytes));
        return root.write(name, std::string(bytes.begin(), bytes.end()));
    }
    ScriptedHost machine() {
        directories.push_back(std::make_unique<UnixDirectory>(root.root().c_str()));
        auto m = std::make_unique<Taviko>(directories.back().get(), options, &ini);
        m->setSDLcd(&lcd);
        // A search that finds one entry, so that programs can hold searches.
        m->setFindFiles([](const char* pattern, unsigned char attrib) {
            struct OneEntry : SDFindFile {
                using SDFindFile::SDFindFile;
                int findFirst() override { return 0; }
                int findNext() override { return 2; }
            };
            return std::unique_ptr<SDFindFile>(std::make_unique<OneEntry>(pattern, attrib));
        });
        return ScriptedHost(std::move(m));
    }
    static uint32_t word(Taviko& m, uint32_t a) {
        return static_cast<uint32_t>(m.getSystemAddress()->memory->read16_u(a));
    }

    TempDir root;
    Option options;
    MarloIni ini;
    FakeLcd lcd;
    std::vector<std::unique_ptr<UnixDirectory>> directories; // one for each machine
};

// Programs used below.
const char* const forever = "start: bra start";
const char* const countThenEnd = R"(
start:  mov     (0x9000),d0             ; counts its starts at 0x9000
        add     1,d0
        mov     d0,(0x9000)
        mov     3000,d1                 ; about 100 slices of work, then the end
loop:   mov     20,d2
inner:  add     -1,d2
        bne     inner
        add     -1,d1
        bne     loop
        rts)";

TEST_F(Machine, IdleRunsNoCpuAndADestroyEndsItAtOnceWithoutAWarning) {
    auto m = machine();
    CapturedLog log;
    m.script = [](ScriptedHost& t, uint64_t) {
        if (t.polls == 5) {
            t->requestDestroy();
        }
    };
    m.run();
    EXPECT_EQ(m.polls, 5);
    EXPECT_EQ(m->getSliceCount(), 0u);
    EXPECT_EQ(lcd.updates, 0);
    EXPECT_FALSE(log.contains("still running"));
}

TEST_F(Machine, AProgramRunsToItsEndAndTheMachineGoesIdle) {
    auto m = machine();
    m->load(program("count.exf", countThenEnd).c_str());
    EXPECT_EQ(*m->getState(), tavikostate::running);
    m.script = [](ScriptedHost& t, uint64_t) {
        if (*t->getState() == tavikostate::idle) {
            t->requestDestroy();
        }
    };
    m.run();
    EXPECT_EQ(word(*m, 0x9000), 1u);
    EXPECT_GT(m->getSliceCount(), 10u); // it took slices, and the loop saw its end
    EXPECT_LT(m->getSliceCount(), 200u);
    EXPECT_EQ(m->getMainThread(), nullptr);
    EXPECT_EQ(lcd.updates, static_cast<int>(m->getSliceCount()) - 1); // none after the end
}

TEST_F(Machine, ADestroyGivesARunningProgramItsGraceThenEnds) {
    auto m = machine();
    m->load(program("forever.exf", forever).c_str());
    uint64_t askedAt = 0;
    m.script = [&](ScriptedHost& t, uint64_t slice) {
        if (slice == 10 && askedAt == 0) {
            askedAt = slice;
            t->requestDestroy();
        }
    };
    CapturedLog log;
    m.run();
    EXPECT_EQ(m->getSliceCount(), askedAt + Taviko::requestGraceTicks);
    EXPECT_TRUE(log.contains("Warning. The program is still running. but Velmo finished.\n"));
}

TEST_F(Machine, ANewLoadWaitsForTheProgramToEndByItself) {
    auto m = machine();
    m->load(program("count.exf", countThenEnd).c_str());
    const std::string next = program("next.exf", "start: mov 0x5a,d0\n movb d0,(0x9100)\n rts");
    bool asked = false;
    m.script = [&](ScriptedHost& t, uint64_t slice) {
        if (slice == 5 && !asked) {
            asked = true;
            t->requestNewLoad(next.c_str());
        }
        if (t->getMemory().data()[0x9100] == 0x5a && *t->getState() == tavikostate::idle) {
            t.stop();
        }
    };
    CapturedLog log;
    m.run();
    EXPECT_EQ(m->getMemory().data()[0x9100], 0x5a);
    EXPECT_EQ(word(*m, 0x9000), 1u); // the first program finished its work
    EXPECT_FALSE(log.contains("still running"));
}

TEST_F(Machine, AReloadRestartsTheProgramOverTheMemoryItLeft) {
    auto m = machine();
    m->load(program("count.exf", countThenEnd).c_str());
    int reloads = 0;
    m.script = [&](ScriptedHost& t, uint64_t) {
        if (*t->getState() == tavikostate::idle) {
            if (reloads++ == 0) {
                t->reload();
            } else {
                t.stop();
            }
        }
    };
    m.run();
    EXPECT_EQ(word(*m, 0x9000), 2u);
}

TEST_F(Machine, CpuSpeedSetsTheBudgetOfEverySlice) {
    for (const auto& [speed, budget] : {std::pair{50, 7187}, {100, 14375}, {200, 28750}}) {
        options.set_cpu_speed(speed);
        auto m = machine();
        m->load(program("forever.exf", forever).c_str());
        m.limit = 64;
        m.run();
        EXPECT_EQ(m->getCycleCount(), 64u * budget) << speed;
    }
}

TEST_F(Machine, TicksOfOneTwoAndSixtyFourHertzAndThePulse) {
    // Three timers (1, 4 and 64 Hz, period 1) count at 0x9000, 0x9002 and 0x9004.
    auto m = machine();
    m->load(program("ticks.exf", R"(
start:  mov     0,d1
        mov     one,a1
        jsr     timer
        mov     1,d1
        mov     four,a1
        jsr     timer
        mov     2,d1
        mov     sixtyfour,a1
        jsr     timer
wait:   mov     0x117,d0
        jsr     bios
        bra     wait
timer:  mov     1,d2
        mov     0x11c,d0
bios:   add     -4,a3
        mov     a2,(0,a3)
        mov     0x80200,a2
        jsr     (a2)
        rts
one:    mov     0x9000,a0
        bra     count
four:   mov     0x9002,a0
        bra     count
sixtyfour:
        mov     0x9004,a0
count:  mov     (0,a0),d0
        add     1,d0
        mov     d0,(0,a0)
        rts)")
                .c_str());
    std::string pulse; // the pulse byte before each of the first slices
    m.script = [&](ScriptedHost& t, uint64_t slice) {
        if (slice == pulse.size() && slice < 5) {
            pulse += t->getMemory().data()[Taviko::pulseAddress] == 0x40 ? 'P' : '.';
        }
    };
    m.limit = 64 * 4 + 1;
    m.run();
    // A timer's thread runs in the slice after its tick.
    EXPECT_EQ(word(*m, 0x9000), 4u);
    EXPECT_EQ(word(*m, 0x9002), 16u);
    EXPECT_EQ(word(*m, 0x9004), 64u * 4);
    // The first slice is numbered 1: it sets the byte, the next (2) clears it.
    EXPECT_EQ(pulse, ".P...");
}

// Data for the library routines below: a title, one menu item, two choices, item storage.
const char* const libraryData = R"(
title:  .asciz  "T"
        .align  2
item:   .word24 none
        .byte   0
        .word24 title
        .byte   0
        .half   0, 0
none:   rts
lines:  .word24 title
        .byte   0
choices:
        .asciz  "A"
        .asciz  "B"
        .equ    storage, 0x9200)";

// A settings list of one choice item, its storage at `storage`.
const char* const settingsList = R"(
        mov     title,a0
        mov     storage,d0
        mov     (0x238),a1
        mov     (0,a1),a1               ; 0x200 open a frame
        jsr     (a1)
        mov     title,a0
        mov     choices,d1
        mov     2,d0
        mov     (0x238),a1
        mov     (8,a1),a1               ; 0x202 add a choice item
        jsr     (a1)
        mov     (0x238),a1
        mov     (100,a1),a1             ; 0x219 run the list
        jsr     (a1)
)";

TEST_F(Machine, AnExitRequestEndsTheLibrarysKeyWaitsAndTheProgram) {
    struct Case {
        const char* name;
        std::string call;                 // leaves its result in d0
        std::vector<unsigned short> keys; // pressed before the request
        uint32_t result;                  // its low 16 bits
    };
    const Case cases[] = {
        {"menu", "mov title,a0\n mov item,d1\n mov 1,d0\n mov (0x190),a1\n jsr (a1)", {}, 0xFFFE},
        {"settings list", settingsList, {}, 0xFFFE},
        {"choice editor", settingsList, {0x2040, 0x2080}, 0xFFFE}, // Right opens it, Down
        {"dialog",
         "mov title,a0\n mov title,d1\n sub d0,d0\n mov (0x168),a1\n jsr (a1)",
         {},
         0xFFFE},
        {"cancel prompt", "mov (0x170),a1\n jsr (a1)", {}, 0xFFFE},
        {"text entry", "mov 0x9100,d1\n mov (0x160),a1\n jsr (a1)", {}, 0xFFFF},
        {"message box", "mov lines,a0\n mov 1,d0\n mov (0x164),a1\n jsr (a1)", {}, 0},
        // Records, texts and buffers beyond device RAM read as empty and are not written.
        {"menu of items beyond RAM",
         "mov 0x130000,a0\n mov 0x130000,d1\n mov 3,d0\n mov (0x190),a1\n jsr (a1)",
         {0x2080, 0x2080}, // Down twice, drawing empty rows
         0xFFFE},
        {"message box of lines beyond RAM",
         "mov 0x11FFFE,a0\n mov 2,d0\n mov (0x164),a1\n jsr (a1)",
         {},
         0},
        {"text entry into no RAM",
         "mov 0x130000,d1\n mov (0x160),a1\n jsr (a1)",
         {0x2010, 0x2008},
         0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = machine();
        m->load(program("wait.exf", std::string("start:\n") + c.call +
                                        "\n mov d0,(0x9000)\n rts\n" + libraryData)
                    .c_str());
        constexpr uint64_t asked = 20;
        uint64_t ended = 0;
        std::size_t pressed = 0;
        m.script = [&](ScriptedHost& t, uint64_t slice) {
            // The poll comes more than once a slice: one key every second slice from slice 2.
            if (pressed < c.keys.size() && slice >= 2 + 2 * pressed) {
                t->getKeyBuffer()->enQueueKey(c.keys[pressed++]);
            }
            if (slice == asked) {
                EXPECT_NE(*t->getMainThreadState(), threadstate::ended) << "still waiting";
                const bool editing = std::string(c.name) == "choice editor";
                EXPECT_EQ(word(*t, 0x9200 + 28), editing ? 1u : 0u) << "the choice then";
                t->requestReload();
            }
            if (slice > asked && *t->getMainThreadState() == threadstate::ended) {
                ended = slice;
                t.stop();
            }
        };
        m.limit = asked + Taviko::requestGraceTicks;
        m.run();
        EXPECT_EQ(word(*m, 0x9000), c.result);
        EXPECT_GT(ended, asked);
        EXPECT_LT(ended, asked + 4) << "ended at once, well within the grace period";
        EXPECT_EQ(m->getSystemAddress()->memory->read24(0xB000), 0u) << "no routine active";
        // The choice editor put back the choice it had when it opened (Down made it 1).
        EXPECT_EQ(word(*m, 0x9200 + 28), 0u);
    }
}

TEST_F(Machine, LibraryRoutinesRunOnATimersThread) {
    // The main thread waits for a key; a 4 Hz timer's function draws a title bar and the clock's
    // second through the library, on the timer thread's own kernel stack, and counts its runs.
    auto m = machine();
    m->load(program("timer.exf", std::string(R"(
start:  mov     1,d1                    ; bi_tmset: 4 Hz, period 1
        mov     1,d2
        mov     tick,a1
        mov     0x11c,d0
        add     -4,a3
        mov     a2,(0,a3)
        mov     0x80200,a2
        jsr     (a2)
        mov     (0x154),a1              ; 0x100 key input
        jsr     (a1)
        rts
tick:   mov     title,a0
        mov     (0x18c),a1              ; 0x10E title bar
        jsr     (a1)
        add     -12,a3
        sub     d0,d0
        mov     d0,(8,a3)               ; font 0
        mov     d0,(10,a3)              ; spacing 0
        mov     20,d1
        mov     (0x188),a1              ; 0x12D second at (0, 20)
        jsr     (a1)
        add     12,a3
        mov     (0x9000),d0
        add     1,d0
        mov     d0,(0x9000)
        rts
)") + libraryData)
                .c_str());
    m.limit = 64 * 4;
    m.run();
    EXPECT_GE(word(*m, 0x9000), 15u) << "ran at every 4 Hz tick";
    // The outermost routine keeps its caller's frame address just below the kernel stack
    // pointer: the timer's (0x20C00), whose program stack lies above it; the main thread's
    // kernel stack (0xB000) was never used.
    MemoryForInside& ram = *m->getSystemAddress()->memory;
    EXPECT_EQ(ram.read24(0x20C00), 0u) << "no routine active";
    EXPECT_GT(ram.read24(0x20C00 - 4), 0x20C00u);
    EXPECT_LT(ram.read24(0x20C00 - 4), 0x21000u);
    EXPECT_EQ(ram.read24(0xB000 - 4), 0u);
}

// How often text occurs in log.
int occurrences(const std::string& log, const std::string& text) {
    int n = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
        ++n;
    }
    return n;
}

TEST_F(Machine, AFaultIsReportedOnceAndTheThreadGoesOnAfterIt) {
    struct Fault {
        const char* name;
        const char* code; // faults once; 0x9001 is odd
        const char* report;
        const char* line; // the last fault in a line
    };
    const Fault faults[] = {
        {"undefined byte 0xFF", ".byte 0xff",
         "\nError. undefined instruction. d0:", "undefined instruction at pc"},
        {"undefined page byte", ".byte 0xf7, 0xe0",
         "\nError. undefined instruction. d0:", "undefined instruction at pc"},
        {"odd 16-bit store", "mov 0x9001,a0\n mov d0,(0,a0)",
         "\nError. multi-byte mov instruction to/from odd address. d0:",
         "odd access to 0x009001 at pc"},
    };
    // The main thread faults, then marks 0x9000 and ends; or a 64 Hz timer's thread faults on
    // its first run only, then marks 0x9000, and a button then ends the waiting main thread.
    const std::string onMain = "start:\n{fault}\n mov 1,d0\n mov d0,(0x9000)\n rts";
    const std::string onTimer = R"(
start:  mov     2,d1                    ; bi_tmset: 64 Hz, period 1
        mov     1,d2
        mov     tick,a1
        mov     0x11c,d0
        jsr     bios
        mov     0x117,d0                ; bi_getbtn: waits for a button
        jsr     bios
        rts
bios:   add     -4,a3
        mov     a2,(0,a3)
        mov     0x80200,a2
        jsr     (a2)
        rts
tick:   mov     (0x9004),d0
        cmp     0,d0
        bne     done
        mov     1,d0
        mov     d0,(0x9004)
{fault}
        mov     1,d0
        mov     d0,(0x9000)
done:   rts)";
    for (const Fault& f : faults) {
        for (const auto& [where, shape] :
             {std::pair{"main thread", onMain}, {"timer thread", onTimer}}) {
            SCOPED_TRACE(std::string(f.name) + " in the " + where);
            options.set_warn_odd_access(true);
            auto m = machine();
            std::string source = shape;
            source.replace(source.find("{fault}"), 7, f.code);
            m->load(program("fault.exf", source).c_str());
            bool pressed = false;
            m.script = [&](ScriptedHost& t, uint64_t) {
                if (word(*t, 0x9000) == 1 && !pressed) {
                    pressed = true;
                    t->getKeyBuffer()->enQueueKey(0x2008);
                }
                if (*t->getState() == tavikostate::idle) {
                    t.stop();
                }
            };
            m.limit = 640;
            CapturedLog log;
            m.run();
            EXPECT_EQ(occurrences(log.text(), "\nError. "), 1) << log.text();
            EXPECT_TRUE(log.contains(f.report)) << log.text();
            EXPECT_EQ(word(*m, 0x9000), 1u) << "went on after the fault";
            EXPECT_EQ(*m->getState(), tavikostate::idle) << "and ended as written";
            EXPECT_EQ(m->getFaultCount(), 1u);
            EXPECT_EQ(m->getLastFault().rfind(f.line, 0), 0u) << m->getLastFault();
        }
    }
}

TEST_F(Machine, AFaultReportedInFullPointsAfterTheFaultingBytes) {
    auto m = machine();
    m->load(program("bad.exf", "start: nop\n .byte 0xf7, 0xe0\n rts").c_str());
    m.limit = 10;
    CapturedLog log;
    m.run();
    EXPECT_TRUE(log.contains("pc:0x008003")) << log.text();
    EXPECT_EQ(m->getLastFault(), "undefined instruction at pc 0x008003");
    EXPECT_EQ(*m->getState(), tavikostate::idle) << "the rts after it ran";
}

TEST_F(Machine, AProgramFaultingInALoopIsSummedUpOnceASecond) {
    auto m = machine();
    // One fault a slice: the thread's turn ends at each.
    m->load(program("loop.exf", "start: .byte 0xff\n bra start").c_str());
    m.limit = 64 * 3;
    CapturedLog log;
    m.run();
    EXPECT_EQ(m->getFaultCount(), 64u * 3);
    EXPECT_EQ(occurrences(log.text(), "\nError. undefined instruction. "),
              static_cast<int>(Taviko::faultReportLimit));
    // After the 16 in full, one line a second with the count of the rest.
    EXPECT_EQ(occurrences(log.text(), " more faults (last: undefined instruction at pc "), 3)
        << log.text();
    EXPECT_TRUE(log.contains("\nError. 48 more faults (last: ")) << log.text();
    EXPECT_EQ(occurrences(log.text(), "\nError. 64 more faults (last: "), 2) << log.text();
}

// Each slice: a traced system call that nothing serves (a warning), then an undefined byte.
const char* const logsEverySlice = R"(
start:  mov     0x3f0,a0
        jsr     (a0)
        .byte   0xff
        bra     start)";

TEST_F(Machine, TwoMachinesKeepTheirOwnLogLevelAndOutput) {
    auto a = machine();
    auto b = machine();
    a->load(program("a.exf", logsEverySlice).c_str());
    b->load(program("b.exf", logsEverySlice).c_str());
    CapturedLog process(Log::LogLevel::Trace);
    CapturedLog logA(a->getLog(), Log::LogLevel::Trace);
    CapturedLog logB(b->getLog(), Log::LogLevel::Error);
    for (int slice = 0; slice < 4; ++slice) { // interleaved, in one thread
        a->runSlice();
        b->runSlice();
    }
    EXPECT_EQ(occurrences(logA.text(), "Tavsys system call no.0x3f0\n"), 4) << logA.text();
    EXPECT_EQ(occurrences(logA.text(), "doesn't support this tavsys system call"), 4);
    EXPECT_EQ(occurrences(logA.text(), "\nError. undefined instruction. "), 4);
    EXPECT_EQ(occurrences(logB.text(), "\nError. undefined instruction. "), 4) << logB.text();
    EXPECT_EQ(logB.text().find("Tavsys"), std::string::npos) << "below B's level";
    EXPECT_EQ(logB.text().find("support"), std::string::npos) << "below B's level";
    EXPECT_EQ(process.text(), "") << "neither reaches the process log";
    EXPECT_EQ(a->getLog().getLogLevel(), Log::LogLevel::Trace);
    EXPECT_EQ(b->getLog().getLogLevel(), Log::LogLevel::Error);
}

TEST_F(Machine, MachinesInThreadsShareTheProcessLogMessageByMessage) {
    // Unconfigured, both machines' logs go to the process log, from two threads at once.
    auto a = machine();
    auto b = machine();
    a->load(program("a.exf", logsEverySlice).c_str());
    b->load(program("b.exf", logsEverySlice).c_str());
    CapturedLog process(Log::LogLevel::Trace);
    constexpr int slices = 200;
    auto run = [](Taviko& m) {
        for (int i = 0; i < slices; ++i) {
            m.runSlice();
        }
    };
    std::thread first(run, std::ref(*a));
    std::thread second(run, std::ref(*b));
    first.join();
    second.join();
    EXPECT_EQ(occurrences(process.text(), "Tavsys system call no.0x3f0\n"), 2 * slices);
    EXPECT_EQ(
        occurrences(process.text(), "Velmo doesn't support this tavsys system call no.0x3f0\n"),
        2 * slices);
}

TEST_F(Machine, TheSummaryComesWhenTheProgramEndsAndANewStartCountsAfresh) {
    auto m = machine();
    m->load(program("some.exf", "start: mov 20,d1\nloop: .byte 0xff\n add -1,d1\n bne loop\n rts")
                .c_str());
    int reloads = 0;
    m.script = [&](ScriptedHost& t, uint64_t) {
        if (*t->getState() == tavikostate::idle) {
            if (reloads++ == 0) {
                EXPECT_EQ(t->getFaultCount(), 20u);
                t->reload();
            } else {
                t.stop();
            }
        }
    };
    CapturedLog log;
    m.run();
    EXPECT_EQ(occurrences(log.text(), "\nError. undefined instruction. "), 32);
    EXPECT_EQ(occurrences(log.text(), "\nError. 4 more faults (last: "), 2) << log.text();
}

TEST_F(Machine, AnExitFromATimerThreadRemovesTheMainThreadToo) {
    auto m = machine();
    m->load(program("exit.exf", R"(
start:  mov     2,d1                    ; bi_tmset: 64 Hz, period 1
        mov     1,d2
        mov     tick,a1
        mov     0x11c,d0
        add     -4,a3
        mov     a2,(0,a3)
        mov     0x80200,a2
        jsr     (a2)
wait:   mov     0x117,d0                ; bi_getbtn: waits, leaving the slice to the timer
        add     -4,a3
        mov     a2,(0,a3)
        mov     0x80200,a2
        jsr     (a2)
        bra     wait
tick:   mov     regs,a0                 ; dos_exit with AL = 7
        mov     0x4c07,d0
        mov     d0,(0,a0)
        mov     20,d0                   ; RAVuz
        add     -4,a3
        mov     a2,(0,a3)
        mov     0x80200,a2
        jsr     (a2)
        rts
regs:   .space  20)")
                .c_str());
    m.script = [](ScriptedHost& t, uint64_t) {
        if (*t->getState() == tavikostate::idle) {
            t.stop();
        }
    };
    m.limit = 640;
    m.run();
    EXPECT_EQ(*m->getState(), tavikostate::idle);
    EXPECT_EQ(m->getMainThread(), nullptr);
    EXPECT_LT(m->getSliceCount(), 10u);
    for (const auto& t : *m->getThreadList()) {
        const auto* thread = dynamic_cast<const Thread*>(t.get());
        EXPECT_TRUE(thread == nullptr || !thread->isMainThread());
    }
}

TEST_F(Machine, LoadingWritesThePspAndTheCurrentDirectory) {
    root.mkdir("games");
    const std::string exf = program("games/play.exf", forever);
    auto m = machine();
    m->load(exf.c_str());
    const uint32_t psp = m->getPspAddress();
    EXPECT_EQ(psp, 0x8000u - 0x100);
    const unsigned char* p = m->getMemory().data() + psp;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 0x80), 8), "00000100");
    EXPECT_STREQ(reinterpret_cast<const char*>(p + 0x88), "b:\\games\\play.exf");
    std::string cwd;
    m->getTavikoDirectory()->getdir(cwd);
    EXPECT_EQ(cwd, "b:\\games");
}

TEST_F(Machine, ADataFileStartsItsAssociatedProgram) {
    root.mkdir("docs");
    program("viewer.exf", forever);
    root.write("docs/notes.txt", "hello");
    root.write("velmo.ini", "*.txt b:\\viewer.exf\n");
    ini.load(root.path("velmo.ini").c_str());
    auto m = machine();
    std::string exe;
    EXPECT_EQ(m->getExecutableFile(root.path("docs/notes.txt").c_str(), exe), 0);
    EXPECT_EQ(exe, root.path("viewer.exf"));
    m->load(root.path("docs/notes.txt").c_str());
    const unsigned char* p = m->getMemory().data() + m->getPspAddress();
    EXPECT_STREQ(reinterpret_cast<const char*>(p + 0x88), "b:\\docs\\notes.txt");
    EXPECT_EQ(*m->getState(), tavikostate::running);
}

TEST_F(Machine, LoadErrorsLeaveTheMachineIdle) {
    TempDir outside;
    const std::string elsewhere = outside.write("data.txt", "x");
    root.write("velmo.ini", "*.txt b:\\viewer.exf\n");
    ini.load(root.path("velmo.ini").c_str());
    program("viewer.exf", forever);
    auto m = machine();
    CapturedLog log;
    EXPECT_THROW(m->load(root.path("plain.dat").c_str()), ExfFileNotFoundException);
    EXPECT_TRUE(log.contains("is not associated in velmo.ini."));
    EXPECT_THROW(m->load(elsewhere.c_str()), AssociatedFileNotInVirtualDirectoryException);
    EXPECT_THROW(m->load(root.path("missing.exf").c_str()), ExfFileNotFoundException);
    EXPECT_EQ(*m->getState(), tavikostate::idle);
    EXPECT_EQ(m->getMainThread(), nullptr);

    // An executable outside the root runs, from the root of drive b:, without a PSP path.
    Assembler as;
    ASSERT_TRUE(as.assembleText(".org 0x8000\nstart: bra start\n"));
    std::vector<uint8_t> bytes;
    as.exf("start", &bytes);
    const std::string loose = outside.write("loose.exf", std::string(bytes.begin(), bytes.end()));
    m->load(loose.c_str());
    EXPECT_TRUE(log.contains("path convertion warning"));
    const unsigned char* p = m->getMemory().data() + m->getPspAddress();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 0x80), 8), "00000100");
    EXPECT_EQ(p[0x88], 0);
    std::string cwd;
    m->getTavikoDirectory()->getdir(cwd);
    EXPECT_EQ(cwd, "b:");
}

// A program that enters sub, moves the DTA to 0xA000, starts a search and opens ..\keep.txt
// until it has `max` handles or is refused; then it writes 1 to `done` and ends or waits.
std::string holder(int max, bool ends) {
    return std::string(R"(
        .equ    done, 0x9000
        .equ    count, 0x9002
        .equ    lastax, 0x9004
start:  mov     0,d0
        mov     d0,(done)
        mov     d0,(count)
        mov     0x3b00,d0
        mov     sub,d1
        jsr     dos
        mov     0x1a00,d0
        mov     0xa000,d1
        jsr     dos
        mov     0x4e00,d0
        mov     star,d1
        jsr     dos
open:   mov     0x3d00,d0
        mov     keep,d1
        jsr     dos
        bne     full
        mov     (count),d1
        add     1,d1
        mov     d1,(count)
        cmp     )") +
           std::to_string(max) + R"(,d1
        bne     open
full:   mov     (regs),d0
        mov     d0,(lastax)
        mov     1,d0
        mov     d0,(done)
)" +
           (ends ? "        mov     20000,d2                ; a few slices with them open, then "
                   "the end\n"
                   "linger: add     -1,d2\n"
                   "        bne     linger\n"
                   "        rts\n"
                 : "wait:   bra     wait\n") +
           R"(
dos:    mov     d0,(regs)
        mov     d1,(regs+6)
        mov     0,d0
        mov     d0,(regs+12)
        mov     d0,(regs+18)
        mov     regs,a0
        mov     20,d0
        add     -4,a3
        mov     a2,(0,a3)
        mov     0x80200,a2
        jsr     (a2)
        mov     (regs+18),d0
        cmp     0,d0
        rts

sub:    .asciz  "sub"
star:   .asciz  "*"
keep:   .asciz  "..\\keep.txt"
regs:   .space  20
)";
}

// What a program held, checked against what the next one starts with.
struct Held {
    std::size_t files;
    std::size_t searches;
    unsigned long dta;
    std::string cwd;
    bool operator==(const Held&) const = default;
};

void PrintTo(const Held& h, std::ostream* os) {
    *os << "{files " << h.files << ", searches " << h.searches << ", dta " << std::hex << h.dta
        << ", cwd " << h.cwd << "}";
}

Held held(Taviko& m) {
    std::string cwd;
    m.getTavikoDirectory()->getdir(cwd);
    return Held{m.getFDMgr().openCount(), m.getFindFileTable().size(), m.getDtaAddress(), cwd};
}

class MachineFiles : public Machine {
protected:
    MachineFiles() {
        root.mkdir("games/sub");
        root.mkdir("other");
        root.write("games/keep.txt", "keep");
    }
};

// At program end, reload and a new load the program's handles are closed, its searches
// released, and the DTA address and current directory are the program's own again.
TEST_F(MachineFiles, AProgramsFilesEndWithIt) {
    const Held holding{5, 1, 0xA000, "b:\\games\\sub"};
    const Held fresh{0, 0, 0x1020, "b:\\games"};
    const std::string ending = program("games/end.exf", holder(5, true));
    const std::string waiting = program("games/wait.exf", holder(5, false));
    const std::string next = program("other/next.exf", forever);
    const auto done = [](Taviko& t) { return word(t, 0x9000) == 1; };

    // The program ends by itself.
    {
        auto m = machine();
        m->load(ending.c_str());
        std::vector<Held> seen;
        m.script = [&](ScriptedHost& t, uint64_t) {
            if (done(*t) && seen.empty()) {
                seen.push_back(held(*t));
            }
            if (*t->getState() == tavikostate::idle) {
                seen.push_back(held(*t));
                t.stop();
            }
        };
        m.run();
        EXPECT_EQ(seen, (std::vector<Held>{holding, fresh}));
    }
    // A reload while the program holds its files, then a new load.
    {
        auto m = machine();
        m->load(waiting.c_str());
        std::vector<Held> seen;
        bool reloaded = false;
        bool requested = false;
        m.script = [&](ScriptedHost& t, uint64_t) {
            if (!done(*t)) {
                return;
            }
            if (!reloaded) {
                seen.push_back(held(*t));
                t->reload();
                seen.push_back(held(*t));
                t->getMemory().data()[0x9000] = 0; // not done before it ran again
                reloaded = true;
            } else if (!requested) {
                seen.push_back(held(*t)); // it ran again and holds them again
                t->requestNewLoad(next.c_str());
                requested = true;
            } else if (t->getExfFile()->getPath() == next) {
                seen.push_back(held(*t));
                t.stop();
            }
        };
        m.run();
        EXPECT_EQ(seen, (std::vector<Held>{holding, fresh, holding, {0, 0, 0x1020, "b:\\other"}}));
    }
}

// A program that holds every descriptor it may get, reloaded again and again: each run gets
// as many, the refusal says "too many open files", and the host keeps descriptors for its own
// use (the desktop's File > Open) and for the next load. In a child: the limit is the process's.
TEST_F(MachineFiles, TheDescriptorBoundLeavesTheHostItsShare) {
    const std::string greedy = program("games/greedy.exf", holder(10000, false));
    const std::string next = program("other/next.exf", forever);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct rlimit limit {};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = 128;
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
            ::_exit(10);
        }
        auto m = machine();
        m->load(greedy.c_str());
        int runs = 0;
        int failure = 0;
        bool requested = false;
        m.script = [&](ScriptedHost& t, uint64_t) {
            if (requested) {
                if (t->getExfFile()->getPath() == next) {
                    failure = t->getFDMgr().openCount() != 0 && failure == 0 ? 13 : failure;
                    t.stop();
                }
                return;
            }
            if (word(*t, 0x9000) != 1 || failure != 0) {
                return;
            }
            if (word(*t, 0x9002) != 96 || word(*t, 0x9004) != 4) {
                failure = 11;
            }
            // The host still opens what it needs while the program holds its share.
            int fds[16];
            for (int& fd : fds) {
                fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                failure = fd < 0 && failure == 0 ? 12 : failure;
            }
            for (const int fd : fds) {
                if (fd >= 0) {
                    ::close(fd);
                }
            }
            if (++runs < 5) {
                t->reload();
                t->getMemory().data()[0x9000] = 0;
            } else {
                t->requestNewLoad(next.c_str());
                requested = true;
            }
        };
        m.run();
        ::_exit(failure != 0 ? failure : runs == 5 ? 0 : 14);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "10 limit, 11 count or code, 12 host open, 13 load, 14 runs";
}

} // namespace
