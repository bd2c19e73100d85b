/*
 * Runs the emulated machine in slices, 64 to an emulated second. Each slice first serves a pending
 * reload, load or destroy request, then lets the listed threads share one cycle budget, closes the
 * sound block, raises the timer ticks that are due and redraws the display. The request methods
 * only set a state, so the change itself happens between turns of the threads. Loading puts the
 * image and its PSP into device memory before the main thread starts. threadList owns threads and
 * sound players alike; mainThread merely points into it and must be cleared when that member goes.
 */
#include "main/taviko.h"

#include "base/require.h"
#include "base/throwable.h"
#include "cpu/cpu.h"
#include "directory/directoryconverter.h"
#include "directory/tavikodirectory.h"
#include "directory/unixdirectory.h"
#include "filer/filerinimgr.h"
#include "input/keybuffer.h"
#include "isa/symboltable.h"
#include "lcd/blinkmgr.h"
#include "lcd/cmlcd.h"
#include "lcd/internalfont.h"
#include "lcd/lcdblrvmgr.h"
#include "lcd/port.h"
#include "lcd/reversemgr.h"
#include "lcd/sdlcd.h"
#include "log/log.h"
#include "main/debugger.h"
#include "main/displaypacing.h"
#include "main/exffile.h"
#include "main/faultplace.h"
#include "memory/exmemory.h"
#include "memory/memorycpu.h"
#include "memory/rommmp.h"
#include "ravuz/fdmgr.h"
#include "ravuz/ravuz.h"
#include "sound/soundmixer.h"
#include "sound/soundsyncnull.h"
#include "tavsys/interruption.h"
#include "tavsys/systimer.h"
#include "thread/thread.h"
#include "timer/timermgr.h"
#include "timer/timerresourcemgr.h"
#include "wbios/watchdt.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <strings.h>

// A bare machine: with no local directory the main constructor makes no TavikoDirectory either,
// and getFileServices() then answers null.
Taviko::Taviko(std::unique_ptr<DeviceClock> clock)
    : Taviko(nullptr, Option(), nullptr, std::move(clock)) {}

namespace {

// The machine as the file services see it.
class TavikoDos final : public DosMachine {
public:
    explicit TavikoDos(Taviko& taviko) : taviko(taviko) {}
    MemoryForInside& getDosMemory() override { return *taviko.getSystemAddress()->memory; }
    // Dereferences a pointer that is null in a bare machine. getFileServices() hands this object
    // out only when both directories exist, so callers should get it from there.
    TavikoDirectory& getTavikoDirectory() override { return *taviko.getTavikoDirectory(); }
    UnixDirectory& getLocalDirectory() override { return *taviko.getLocalDirectory(); }
    FDMgr& getFDMgr() override { return taviko.getFDMgr(); }
    FindFileTable& getFindFileTable() override { return taviko.getFindFileTable(); }
    unsigned long getDtaAddress() const override { return taviko.getDtaAddress(); }
    void setDtaAddress(unsigned long address) override { taviko.setDtaAddress(address); }
    unsigned long getPspAddress() const override { return taviko.getPspAddress(); }
    // File times come from the DeviceClock given to the constructor, by way of watchDT, so a
    // substituted clock governs the file services too.
    std::tm getLocalTime() const override { return taviko.getWatchDT()->getClock().now(); }
    Log& getLog() override { return taviko.getLog(); }
    std::unique_ptr<SDFindFile> createSDFindFile(const char* pattern,
                                                 unsigned char attrib) override {
        return taviko.createSDFindFile(pattern, attrib);
    }

private:
    Taviko& taviko;
};

} // namespace

// Members initialise in the order the class declares them, whatever the order here. keyBuffer must
// therefore be declared before sysTimer, which takes its pointer, and device before both.
// localDirectory stays the caller's and has to outlive the machine.
Taviko::Taviko(UnixDirectory* localDirectory, const Option& options, MarloIni* marloIni,
               std::unique_ptr<DeviceClock> clock)
    : device(options), cmLcd(std::make_unique<CMLcd>(this)),
      keyBuffer(std::make_unique<KeyBuffer>(device.getSystemAddress(), &state, &device.getLog())),
      sysTimer(std::make_unique<SysTimer>(device.getSystemAddress(), keyBuffer.get())),
      timerResourceMgr(std::make_unique<TimerResourceMgr>()),
      timerMgr(std::make_unique<TimerMgr>(this, 2, 1, 1)),
      sysTimerMgr(std::make_unique<TimerMgr>(this, 4, 5, 3)),
      watchDT(std::make_unique<WatchDT>(device.getSystemAddress(), std::move(clock))),
      soundMixer(std::make_unique<SoundMixer>()) {
    ExMemory image(device.getMemory());
    device.getCpuTimer().setEnabled(device.getOption().get_enable_cpu_timer());
    // Built in the body, once cmLcd exists, because Port is given its raw pointer.
    memoryForCpu = std::make_unique<MemoryForCpu>(
        device.getMemory(), std::make_unique<Port>(cmLcd.get(), this),
        std::make_unique<InternalFont>(this), std::make_unique<RomMmp>(),
        device.getOption().get_warn_odd_access());
    this->localDirectory = localDirectory;
    if (localDirectory != nullptr) {
        tavikoDirectory = std::make_unique<TavikoDirectory>(localDirectory, &device.getLog());
    }
    filerIniMgr = std::make_unique<FilerIniMgr>(nullptr, marloIni);
    fdMgr = std::make_unique<FDMgr>();
    findFileTable = std::make_unique<FindFileTable>();
    // Keeps just a reference to this machine, so it can be made before the constructor has
    // returned.
    dosMachine = std::make_unique<TavikoDos>(*this);
}

Taviko::~Taviko() {
    // Timer threads refer to their timers: the threads go first.
    closeAllThread();
    fdMgr->closeAll(); // every byte a program wrote reaches the host
}

std::unique_ptr<SDFindFile> Taviko::createSDFindFile(const char* pattern, unsigned char attrib) {
    // Null when no findFiles function has been set.
    return findFiles ? findFiles(pattern, attrib) : nullptr;
}

bool Taviko::postKey(unsigned short code) {
    return keyBuffer->enQueueKey(code) != KeyBuffer::noKey;
}

// Drops what a program leaves open or set in the file services: file handles, searches and the DTA
// address. endProgram(), init() and load() share it, so one program's handles never reach the
// next. chdir() returning non-zero means the directory could not be entered.
void Taviko::endProgramFiles() {
    fdMgr->closeAll();
    findFileTable->releaseAll();
    dtaAddress = defaultDtaAddress;
    // The next run starts where the program was loaded, or at the root when that is gone.
    if (tavikoDirectory && tavikoDirectory->chdir(programDirectory.c_str()) != 0) {
        tavikoDirectory->chdir("b:\\");
    }
}

SDSound* Taviko::getSDSound() const {
    return soundMixer->getSDSound();
}

void Taviko::setSDSound(SDSound* sound) {
    soundMixer->setSDSound(sound);
}

TavAddress* Taviko::getSystemAddress() const {
    return const_cast<DeviceState&>(device).getSystemAddress();
}

// Takes its id from the same counter as startMainThread(), incremented before use, so a new timer
// thread does not get the id of the main thread or of an earlier timer.
ThreadId Taviko::startTimerThread(unsigned long start, unsigned long stack,
                                  unsigned long kernelStack) {
    auto thread = std::make_unique<Thread>(start, stack, this, kernelStack, ++lastThreadId);
    *thread->getState() = threadstate::running;
    // Appending leaves list iterators valid. A timer started while runThreads() walks the list is
    // reached later in that same pass, with whatever budget is left, unless the pass stops early.
    threadList.push_back(std::move(thread));
    return lastThreadId;
}

bool Taviko::isThreadAlive(ThreadId id) const {
    // The list also holds sound players, which are not Threads; the cast gives null for those and
    // they are passed over.
    return std::any_of(threadList.begin(), threadList.end(), [id](const auto& member) {
        const auto* thread = dynamic_cast<const Thread*>(member.get());
        return thread != nullptr && thread->getId() == id;
    });
}

int Taviko::countSoundPlayers() const {
    return static_cast<int>(std::count_if(threadList.begin(), threadList.end(), [](const auto& m) {
        return dynamic_cast<const Sound*>(m.get()) != nullptr;
    }));
}

// The player takes its turns in runThreads() like a thread and is destroyed there once its
// execute() returns 0.
void Taviko::addSoundPlayer(std::unique_ptr<SoundSyncNull> player) {
    threadList.push_back(std::move(player));
}

DosMachine* Taviko::getFileServices() {
    // A machine without a virtual root (a bare one) has no file services.
    return localDirectory != nullptr && tavikoDirectory != nullptr ? dosMachine.get() : nullptr;
}

std::vector<Thread*> Taviko::getThreads() const {
    std::vector<Thread*> threads;
    for (const auto& member : threadList) {
        if (auto* thread = dynamic_cast<Thread*>(member.get())) {
            threads.push_back(thread);
        }
    }
    return threads;
}

void Taviko::setCpuObserver(CpuObserver* observer) {
    cpuObserver = observer;
    // Each thread has a CPU of its own, so those already listed must be told one by one. Timer
    // threads are included, sound players are not.
    for (Thread* thread : getThreads()) {
        thread->getCpu().setObserver(observer);
    }
}

void Taviko::setCallObserver(CallObserver* observer) {
    callObserver = observer;
    for (Thread* thread : getThreads()) {
        thread->getInterruption().setCallObserver(observer, thread->getId());
    }
}

void Taviko::startMainThread(unsigned long start) {
    auto thread =
        std::make_unique<MainThread>(start, MainThread::stackTop, this, MainThread::kernelStackTop,
                                     ++lastThreadId, &mainThreadState);
    // A non-owning pointer, taken before the move below empties the unique_ptr. The places that
    // remove this thread reset it.
    mainThread = thread.get();
    state = tavikostate::running;
    mainThreadState = threadstate::running;
    // At the front, so the main thread runs first in a slice and the timers share what it leaves
    // of the budget.
    threadList.push_front(std::move(thread));
    ++programStarts;
    slicePhase = 0; // the first slice is the second's number 1
    // At the limit settleDisplay() does nothing; endProgram() sets the count to 0 to open the
    // settling period.
    settleSteps = settleLimit;
    // Counted per run, so a restarted program gets its full allowance of detailed reports again.
    faultCount = unreportedFaults = 0;
    lastFault.clear();
}

namespace {

// The fault in one line: what it was and where.
std::string faultLine(const char* what, const TavikoException& fault) {
    // snprintf cuts a longer text to 95 characters and still ends it with a zero. The pc is padded
    // to six digits: 0x1234 prints as "at pc 0x001234".
    char text[96];
    const Register* r = fault.getRegisters();
    if (r != nullptr) {
        std::snprintf(text, sizeof text, "%s at pc 0x%06lx", what,
                      static_cast<unsigned long>(r->pc));
    } else {
        std::snprintf(text, sizeof text, "%s", what);
    }
    return text;
}

} // namespace

// Counts each fault but logs only the first faultReportLimit of a run in full; summarizeFaults()
// later gives the number of the others. message is a printf format with one %s, filled by the
// register string. thread is null when the faulting list member is not a Thread.
void Taviko::reportFault(const char* message, const TavikoException& fault, const std::string& line,
                         Thread* thread) {
    ++faultCount;
    lastFault = line;
    // Ahead of the limit test, so the debugger also hears of faults the log no longer shows.
    if (debugger != nullptr && thread != nullptr) {
        debugger->faulted(*thread, fault, line);
    }
    if (faultCount <= faultReportLimit) {
        device.getLog().output(Log::LogLevel::Error, message, fault.getRegisterString());
        if (thread != nullptr && fault.getRegisters() != nullptr) {
            const std::string name =
                thread == mainThread ? "main" : "timer " + std::to_string(thread->getId());
            const std::string place = FaultPlace::describe(
                device.getMemory(), fault.getRegisters()->pc,
                dynamic_cast<const UndefinedInstructionException*>(&fault) != nullptr, name,
                symbols.get());
            device.getLog().output(Log::LogLevel::Error, "%s\n", place.c_str());
        }
    } else {
        ++unreportedFaults;
    }
}

void Taviko::summarizeFaults() {
    if (unreportedFaults == 0) {
        return;
    }
    device.getLog().output(Log::LogLevel::Error, "\nError. %llu more faults (last: %s).\n",
                           static_cast<unsigned long long>(unreportedFaults), lastFault.c_str());
    // Only this count starts again. faultCount stays, so the limit remains reached and later
    // faults go into the next summary.
    unreportedFaults = 0;
}

// Gives each list member one turn on the shared budget, which execute() reduces through the
// pointer. Members whose execute() returns 0 are erased on the way.
void Taviko::runThreads(int* budget) {
    for (auto it = threadList.begin(); it != threadList.end();) {
        // Stays 1 when execute() throws, so a thread that faulted on an undefined instruction or
        // an odd access keeps its place in the list.
        int alive = 1;
        auto* thread = dynamic_cast<Thread*>(it->get());
        try {
            alive = (*it)->execute(budget);
        } catch (const UndefinedInstructionException& e) {
            // The thread goes on after the faulting instruction, at its next turn.
            reportFault("\nError. undefined instruction. %s\n", e,
                        faultLine("undefined instruction", e), thread);
        } catch (const OddAccessException& e) {
            char what[64];
            std::snprintf(what, sizeof what, "odd access to 0x%06lx", e.getEffectiveAddress());
            reportFault("\nError. multi-byte mov instruction to/from odd address. %s\n", e,
                        faultLine(what, e), thread);
        } catch (const TavikoException& e) {
            // A fault no service caught (an access past device memory): the program ends.
            reportFault("\nError. access outside device memory. %s\n", e,
                        faultLine("access outside device memory", e), thread);
            // This empties the list and leaves the iterator dangling, so the loop cannot go on.
            closeAllThread();
            return;
        }
        if (alive) {
            ++it;
            continue;
        }
        // Told before the erase, while the thread and its registers still exist. A timer that
        // merely finishes while the main thread runs on does not count as the program ending.
        if (debugger != nullptr && thread != nullptr &&
            (thread == mainThread || mainThreadState == threadstate::ended)) {
            debugger->programEnding(*thread);
        }
        // Cleared before the erase frees the object, or deleteMainThread() would compare against a
        // dangling pointer.
        if (it->get() == mainThread) {
            mainThread = nullptr;
        }
        it = threadList.erase(it);
        if (mainThreadState == threadstate::ended) {
            // An exit from another thread ends the program: the main thread goes too.
            deleteMainThread();
            // The removal may have taken the very member the iterator now names, so the walk stops
            // here.
            break;
        }
    }
}

void Taviko::closeAllThread() {
    // One at a time from the front: a thread's destructor may touch the list's other members'
    // timers, never the list itself.
    while (!threadList.empty()) {
        threadList.pop_front();
    }
    mainThread = nullptr;
}

// Removes the main thread alone; timers and sound players stay listed. Calling it with no main
// thread does nothing.
void Taviko::deleteMainThread() {
    if (mainThread) {
        threadList.remove_if([this](const auto& t) { return t.get() == mainThread; });
    }
    mainThread = nullptr;
}

void Taviko::interrupt64Hz() {
    timerMgr->decrement64HzTimer();
    sysTimerMgr->decrement64HzTimer();
}

void Taviko::interrupt4Hz() {
    sysTimer->decrement();
    timerMgr->decrement4HzTimer();
    sysTimerMgr->decrement4HzTimer();
}

void Taviko::interrupt1Hz() {
    timerMgr->decrement1HzTimer();
    sysTimerMgr->decrement1HzTimer();
    keyBuffer->raiseEvent(0x40000);
    watchDT->updateWatchDT();
}

// Returns whether updatePixel() changed the picture, which settleDisplay() uses to see that it has
// come to rest. The window, if there is one, is refreshed either way.
bool Taviko::updateFrame() {
    const bool changed = cmLcd->updatePixel();
    if (sdLcd != nullptr) {
        sdLcd->updateWindow();
    }
    return changed;
}

// Both callers test for the running state first, and the first line leaves it, so this happens
// once per run.
void Taviko::endProgram() {
    state = tavikostate::idle;
    endProgramFiles();
    // Stopped regions show as drawn, so the picture can come to rest.
    for (int n = 0; n < LcdBlRvMgr::maxRegions; ++n) {
        cmLcd->getBlinkMgr()->stop(n);
    }
    settleSteps = 0;
}

// One redraw per idle slice after the program has ended. The first redraw that changes nothing
// ends the settling at once; a picture that keeps changing is given up after settleLimit steps.
bool Taviko::settleDisplay() {
    if (mainThreadState != threadstate::ended || settleSteps >= settleLimit) {
        return false;
    }
    ++settleSteps;
    const bool changed = updateFrame();
    if (!changed) {
        settleSteps = settleLimit;
    }
    return changed;
}

// Just records the wish; serveRequests() acts on it at the start of a slice. All three requests
// share one state, so a later one replaces an earlier one still waiting, and the grace count
// starts again.
void Taviko::requestReload() {
    state = tavikostate::reloadRequested;
    requestTicks = 0;
}

void Taviko::requestNewLoad(const char* filename) {
    // A null name becomes an empty string, since std::string cannot be assigned a null pointer.
    newLoadFileName = filename ? filename : "";
    state = tavikostate::newLoadRequested;
    requestTicks = 0;
}

void Taviko::requestDestroy() {
    state = tavikostate::destroyRequested;
    requestTicks = 0;
}

// Returns false once the machine is finished, and runSlice() then does nothing more. A request is
// due as soon as the main thread has ended, or after requestGraceTicks slices if it runs on, which
// gives the program time to leave by itself.
bool Taviko::serveRequests() {
    if (finished) {
        return false;
    }
    const bool ended = mainThreadState == threadstate::ended;
    const bool due = ended || requestTicks >= requestGraceTicks;
    switch (state) {
    case tavikostate::running:
        if (ended) {
            endProgram();
        }
        break;
    case tavikostate::reloadRequested:
        if (due) {
            deleteMainThread();
            reload();
        }
        break;
    case tavikostate::newLoadRequested:
        if (due) {
            carryOutNewLoad();
        }
        break;
    case tavikostate::destroyRequested:
        if (due) {
            if (!ended) {
                device.getLog().output(
                    Log::LogLevel::Warning,
                    "Warning. The program is still running. but Velmo finished.\n");
            }
            endRun();
            finished = true;
            return false;
        }
        break;
    default:
        break;
    }
    return true;
}

void Taviko::carryOutNewLoad() {
    if (mainThreadState != threadstate::ended) {
        device.getLog().output(Log::LogLevel::Warning,
                               "Warning. The program is still running. but Velmo load new file.\n");
    }
    // Taken out of the member first: a loader that calls requestNewLoad() would otherwise
    // overwrite the string whose characters it was given.
    const std::string name = std::move(newLoadFileName);
    newLoadFileName.clear();
    deleteMainThread();
    // Leaves the machine idle with no threads, so a load that fails below ends in that state, not
    // in the old program.
    init();
    // A loader, if set, replaces load() entirely, and its exceptions are not caught here.
    if (loader) {
        loader(name.c_str());
        return;
    }
    try {
        load(name.c_str());
    } catch (const ExfFileException& e) {
        device.getLog().output(Log::LogLevel::Error, "\nError. %s cannot be loaded: %s\n",
                               name.c_str(), e.getReason().c_str());
    } catch (const AssociatedFileException&) {
        device.getLog().output(Log::LogLevel::Error, "\nError. %s cannot be loaded.\n",
                               name.c_str());
    }
}

bool Taviko::isIdle() const {
    return state == tavikostate::idle && settleSteps >= settleLimit;
}

void Taviko::endRun() {
    fdMgr->closeAll();
}

void Taviko::runSlice(DisplayPacing* pacing) {
    if (!serveRequests()) {
        return;
    }
    if (state == tavikostate::idle) {
        settleDisplay();
        return;
    }
    // Runs from 0 to 63 and wraps, one round per emulated second.
    slicePhase = (slicePhase + 1) & 63;
    const int cpuSpeed = device.getOption().get_cpu_speed();
    // Widened before multiplying, so a high speed cannot overflow an int. A cpuSpeed of 50 gives
    // half of cyclesPerSliceAt100, 200 gives twice as much.
    const int start =
        static_cast<int>(static_cast<long long>(cpuSpeed) * cyclesPerSliceAt100 / 100);
    int budget = start;
    runThreads(&budget);
    soundMixer->endSlice(); // one block a slice, silence included
    ++sliceCount;
    // An overrun counts as a full slice only: from a start of 1000, a budget left at 200 adds 800
    // cycles, and one left at -3 adds 1000.
    cycleCount += static_cast<uint64_t>(std::max(0, start - std::max(budget, 0)));
    if (sliceCount % 64 == 0 || mainThreadState == threadstate::ended) {
        summarizeFaults(); // once an emulated second, and when the program has ended
    }
    if (mainThreadState == threadstate::ended) {
        // No ticks and no display update in the slice the program ended.
        if (state == tavikostate::running) {
            // Only from the running state. A pending request keeps its own state, and the next
            // slice finds the program ended and serves it without further grace.
            endProgram();
        }
        return;
    }
    if (tavikostate::endRequested(state)) {
        ++requestTicks;
    }
    interrupt64Hz();
    // Phases 0, 16, 32 and 48 make the four ticks a second; phase 8 makes the single one. The
    // phases differ, so the 4 Hz and 1 Hz work never falls in the same slice.
    if (slicePhase % 16 == 0) {
        interrupt4Hz();
    } else if (slicePhase == 8) {
        interrupt1Hz();
    } else if (slicePhase == 1) {
        // Written after the threads have run, so programs can see 0x40 during the slice of phase
        // 2; that slice's own end clears it again.
        device.getSystemAddress()->memory->write8(pulseAddress, 0x40);
    } else if (slicePhase == 2) {
        device.getSystemAddress()->memory->write8(pulseAddress, 0);
    }
    if (pacing == nullptr) {
        // Without pacing each slice draws. With it, endFrameUpdate() is called only for frames
        // really drawn, not for skipped ones.
        updateFrame();
    } else if (!pacing->isFrameUpdateSkip()) {
        updateFrame();
        pacing->endFrameUpdate();
    }
}

// Brings the machine back to idle before a reload or a new load. Threads go before the timers are
// closed, because timer threads refer to their timers.
void Taviko::init() {
    closeAllThread();
    endProgramFiles();
    timerMgr->closeAll();
    cmLcd->getBlinkMgr()->closeAll();
    cmLcd->getReverseMgr()->closeAll();
    state = tavikostate::idle;
    mainThreadState = threadstate::ended;
    keyBuffer->flush();
    // Device memory as a whole is not cleared here; just these cells are set back to zero.
    MemoryForInside& m = *device.getSystemAddress()->memory;
    m.write8(0xF080, 0);
    m.write32(0x344, 0);
    m.write16(0xA08, 0);
    m.write16(0x51, 0);
    m.write16(CMLcd::windowXAddress, 0);
    m.write16(CMLcd::windowYAddress, 0);
}

// Restarts the file last loaded at its entry pc without copying the image in again. With nothing
// loaded the machine stays idle.
void Taviko::reload() {
    init();
    if (exfFile) {
        startMainThread(exfFile->getPc());
        sliceCount = cycleCount = instructionCount = 0;
    }
}

// Puts the host path of the program to run in localExf. Returns 1 when filename is itself an .exf,
// in either letter case, and 0 when the program came from an association. "notes.txt" is looked up
// in the ini; "notes" has no extension to look up and throws.
int Taviko::getExecutableFile(const char* filename, std::string& localExf) {
    velmoRequire(filename != nullptr, "main/taviko", "filename");
    const std::string name = filename;
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && strcasecmp(name.c_str() + dot, ".exf") == 0) {
        localExf = name;
        return 1;
    }
    const char* devicePath =
        dot == std::string::npos ? nullptr : filerIniMgr->getExecutableFileName(filename);
    if (devicePath == nullptr) {
        device.getLog().output(Log::LogLevel::Error, "\n%s is not associated in velmo.ini.\n",
                               filename);
        throw ExfFileNotFoundException("no association for this file");
    }
    try {
        // The first directory is the one converted from: here device path to host path. load()
        // passes them the other way round to go from host to device.
        DirectoryConverter(tavikoDirectory.get(), localDirectory, &device.getLog())
            .convert(devicePath, localExf);
    } catch (const DirectoryConverterException&) {
        device.getLog().output(
            Log::LogLevel::Error,
            "\n%s path convertion error. please check option virtual root directory.\n",
            devicePath);
        // Rethrown as the type used for a missing association, so callers handle both failures
        // alike.
        throw ExfFileNotFoundException("the associated program lies outside the virtual root");
    }
    device.getLog().output(Log::LogLevel::Info, "\nassoc exf file (Taviko): %s\n", devicePath);
    return 0;
}

// Loads a program, or the program associated with a document, and starts it. The main thread is
// started only after image, PSP and current directory are in place, so an exception on the way
// starts nothing.
void Taviko::load(const char* filename) {
    endProgramFiles();
    programDirectory = "b:\\";
    if (tavikoDirectory) {
        tavikoDirectory->chdir(programDirectory.c_str());
    }
    std::string localExf;
    const int isExf = getExecutableFile(filename, localExf);
    auto file = std::make_unique<ExfFile>(localExf.c_str());
    file->loadToMemory(device.getMemory());
    // The labels velmo-as wrote beside the program name its faults' places.
    symbols = std::make_unique<SymbolTable>();
    // The symbol file is optional: for "GAME.EXF" it tries "GAME.sym" beside it, and if that
    // cannot be read symbols stays null. The reason is not logged.
    std::string noSymbols;
    if (!symbols->read(std::filesystem::path(localExf).replace_extension(".sym").string(),
                       &noSymbols)) {
        symbols.reset();
    }
    const uint32_t psp = file->getPsp();
    unsigned char* pspBytes = device.getMemory().data() + psp;

    std::string absolute = filename;
    if (localDirectory == nullptr || !localDirectory->isAbsoluteDirectory(filename)) {
        // This overload reports through ec instead of throwing. If the current directory cannot be
        // found the path is empty, and "a.exf" becomes "/a.exf".
        std::error_code ec;
        absolute = std::filesystem::current_path(ec).string() + "/" + filename;
    }
    std::string devicePath;
    try {
        DirectoryConverter(localDirectory, tavikoDirectory.get(), &device.getLog())
            .convert(absolute.c_str(), devicePath);
        // The path ends inside the PSP; a longer one is cut there rather than written over
        // the program's first bytes.
        const std::size_t room = ExfFile::pspSize - pspArgsPath - 1;
        const std::size_t n = std::min(devicePath.size(), room);
        std::memcpy(pspBytes + pspArgsPath, devicePath.data(), n);
        pspBytes[pspArgsPath + n] = 0;
        std::string dir;
        std::string name;
        tavikoDirectory->splitDirFile(devicePath.c_str(), dir, name);
        tavikoDirectory->chdir(dir.c_str());
    } catch (const DirectoryConverterException&) {
        // A document outside the virtual root has no device path to hand to its program, so that
        // load fails. An .exf given directly can run without one and only gets a warning.
        if (isExf != 1) {
            device.getLog().output(Log::LogLevel::Error,
                                   "\n%s path convertion error. please check %s file is in "
                                   "virtual root directory.\n",
                                   filename, filename);
            throw AssociatedFileNotInVirtualDirectoryException();
        }
        device.getLog().output(
            Log::LogLevel::Warning,
            "\n%s path convertion warning. please check %s file is in virtual root directory. "
            "This emulation program is not affected by this error, and a emulation continue.\n"
            "velmo doesn't set PSP + 0x80 (args buffer) and  current directory is 'b:' by "
            "force.\n",
            filename, filename);
        if (tavikoDirectory) {
            tavikoDirectory->chdir("b:\\");
        }
    } catch (const DirectoryException&) {
        // Other directory errors are not fatal: the program starts from the root instead.
        if (tavikoDirectory) {
            tavikoDirectory->chdir("b:\\");
        }
    }
    // Eight characters exactly, with no closing zero.
    std::memcpy(pspBytes + pspArgs, "00000100", 8);
    pspAddress = psp;
    exfFile = std::move(file);
    startMainThread(exfFile->getPc());
    sliceCount = cycleCount = instructionCount = 0;

    std::string currentDir;
    if (tavikoDirectory) {
        tavikoDirectory->getdir(currentDir);
        // Kept for endProgramFiles(), which returns here after each run. A bare "b:" has only two
        // characters and is replaced by "b:\"; "b:\GAME" is kept.
        programDirectory = currentDir.size() > 2 ? currentDir : "b:\\";
    }
    const char* root = device.getOption().get_root_directory();
    device.getLog().output(Log::LogLevel::Info,
                           "load file (local)       : %s\nassoc exf file (local)  : "
                           "%s\nvirtual root dir        : %s\ntaviko current dir     : %s\n",
                           filename, localExf.c_str(),
                           root != nullptr && *root ? root : "(not define)", currentDir.c_str());
}

// Reads the log options at the moment of the call, so a later change to them needs another call.
void Taviko::setupLog() {
    const Option& o = device.getOption();
    Log& log = device.getLog();
    log.configure(o.get_log_type(), static_cast<Log::LogLevel>(o.get_log_level()),
                  o.get_log_file());
    // The front end's own messages go where its machine's go.
    Log::getInstance()->follow(log);
}
