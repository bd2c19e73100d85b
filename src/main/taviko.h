#pragma once

#include "base/serializer.h"
#include "base/tavikostate.h"
#include "base/threadable.h"
#include "lcd/lcdmachine.h"
#include "main/devicestate.h"
#include "ravuz/fdmgr.h"
#include "ravuz/ravuz_findfile.h"
#include "sound/soundmachine.h"
#include "tavsys/sysmachine.h"
#include "thread/threadmachine.h"
#include "timer/timermachine.h"
#include "wbios/biosmachine.h"
#include "wbios/watchdt.h"

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <span>
#include <string>
#include <vector>

class CallObserver;
class CMLcd;
class CpuObserver;
class Debugger;
class Thread;
class Directory;
class DosMachine;
class FDMgr;
class FindFileTable;
class SDFindFile;
class UnixDirectory;
class ExfFile;
class FilerIniMgr;
class DisplayPacing;
class MarloIni;
class OddAccessException;
class TavikoException;
class TavikoDirectory;
class UndefinedInstructionException;
class KeyBuffer;
class MainThread;
class MemoryForCpu;
class SDLcd;
class SDSound;
class SoundMixer;
class SymbolTable;
class SysTimer;
class TimerMgr;
class TimerResourceMgr;
class WatchDT;

using ThreadList = std::list<std::unique_ptr<Threadable>>;

// The emulated device: its state, the components that serve its programs, the slice that gives
// its threads their cycles with the 64, 4 and 1 Hz ticks, and the requests (reload, new load,
// shutdown) through which the host asks a running program to make way. The host drives it one
// slice at a time (host/common/runner.h paces it in host time); nothing derives from it.
class Taviko final : public LcdMachine,
                     public SoundMachine,
                     public TimerMachine,
                     public BiosMachine,
                     public SysMachine,
                     public ThreadMachine {
public:
    static constexpr int requestGraceTicks = 192; // three seconds at the default speeds
    static constexpr int cyclesPerSliceAt100 = 14375;
    static constexpr unsigned long pulseAddress = 0xFFD4; // 0x40 for one slice each second
    static constexpr unsigned long pspArgs = 0x80;        // "00000100"
    static constexpr unsigned long pspArgsPath = 0x88;    // the loaded file's device path

    // A machine with default settings and no directories: for services and tests.
    // clock: where the calendar clock reads its time; null for the host's local time.
    explicit Taviko(std::unique_ptr<DeviceClock> clock = nullptr);
    // The machine a front end runs: it copies options; localDirectory (the virtual root, null
    // for none) and marloIni stay with the caller and must outlive it.
    Taviko(UnixDirectory* localDirectory, const Option& options, MarloIni* marloIni,
           std::unique_ptr<DeviceClock> clock = nullptr);
    ~Taviko() override;
    Taviko(const Taviko&) = delete;
    Taviko& operator=(const Taviko&) = delete;

    DeviceState& getDeviceState() { return device; }
    Memory& getMemory() { return device.getMemory(); }

    // LcdMachine
    SDLcd* getSDLcd() const override { return sdLcd; }
    CMLcd* getCMLcd() const override { return cmLcd.get(); }
    TavAddress* getSystemAddress() const override;
    const Option& getOption() const override { return device.getOption(); }
    Log& getLog() const override { return device.getLog(); }

    void setSDLcd(SDLcd* lcd) { sdLcd = lcd; }
    // The host's sound device, not owned; null for none. The run loop ends every slice with
    // getSoundMixer()->endSlice().
    SDSound* getSDSound() const override;
    void setSDSound(SDSound* sound);
    SoundMixer* getSoundMixer() const override { return soundMixer.get(); }
    KeyBuffer* getKeyBuffer() const override { return keyBuffer.get(); }
    SysTimer* getSysTimer() const { return sysTimer.get(); }
    WatchDT* getWatchDT() const override { return watchDT.get(); }
    TimerResourceMgr* getTimerResourceMgr() const override { return timerResourceMgr.get(); }
    TimerMgr* getTimerMgr() const override { return timerMgr.get(); }
    TimerMgr* getSysTimerMgr() const override { return sysTimerMgr.get(); }
    MemoryForCpu* getMemoryForCpu() const override { return memoryForCpu.get(); }
    ThreadList* getThreadList() { return &threadList; }
    TavikoState* getState() override { return &state; }
    ThreadState* getMainThreadState() override { return &mainThreadState; }
    MainThread* getMainThread() const { return mainThread; }
    unsigned long getPspAddress() const { return pspAddress; }
    unsigned long getDtaAddress() const { return dtaAddress; }
    void setDtaAddress(unsigned long a) { dtaAddress = a; }

    // Whether the tavsys table has been written into this machine's RAM (once per machine).
    bool isTavSysTableWritten() const override { return tavSysTableWritten; }
    void setTavSysTableWritten() override { tavSysTableWritten = true; }

    // TimerMachine
    ThreadId startTimerThread(unsigned long start, unsigned long stack,
                              unsigned long kernelStack) override;
    bool isThreadAlive(ThreadId id) const override;
    // BiosMachine
    SoundMachine* getSoundMachine() override { return this; }
    int countSoundPlayers() const override;
    void addSoundPlayer(std::unique_ptr<SoundSyncNull> player) override;
    // ThreadMachine
    CpuTimer& getCpuTimer() override { return device.getCpuTimer(); }
    DosMachine* getFileServices() override;
    LcdMachine* getLcdMachine() override { return this; }
    BiosMachine* getBiosMachine() override { return this; }
    SysMachine* getSysMachine() override { return this; }

    // A main thread at start (stack 0x120000, kernel stack 0xB000) at the front of the list;
    // the machine is then running.
    void startMainThread(unsigned long start);
    // Every list member gets its turn on the slice's shared budget, front to back; finished
    // ones are destroyed. Stops early when the main thread has ended.
    void runThreads(int* budget);
    void closeAllThread();
    void deleteMainThread();

    void interrupt64Hz();
    void interrupt4Hz();
    void interrupt1Hz();
    // One display update; true when a shown level changed.
    bool updateFrame();
    // Once the program has ended, its last picture settles: one display update while the
    // after-image still moves (the blinking regions, stopped at the end, shown as drawn), at
    // most settleLimit. True when the update changed the picture; false once it is still.
    static constexpr int settleLimit = 256;
    bool settleDisplay();

    // One 1/64 s of the device. First a request that is due is carried out (or the end of the
    // program taken note of); then, while a program runs, its threads on the slice's budget,
    // the sound mixer's block, the 64, 4 and 1 Hz ticks from the machine's own slice counter and
    // a display update, unless pacing skips it (null: never); while no program runs, a step of
    // the settling of its last picture.
    void runSlice(DisplayPacing* pacing = nullptr);
    // Nothing to do until a request comes: no program, no request waiting, the picture still.
    bool isIdle() const;
    // A shutdown request has been carried out: the host stops driving the machine.
    bool isFinished() const { return finished; }
    // The host stops driving the machine: every file a program wrote reaches the host.
    void endRun();
    // Programs started (loads and reloads), so the host can restart its pacing at each.
    uint64_t getProgramStarts() const { return programStarts; }
    // Requests from the host, carried out between slices; a running program gets up to
    // requestGraceTicks ticks to end first.
    void requestReload();
    void requestNewLoad(const char* filename);
    void requestDestroy();
    // How a new-load request loads its file; the front end's own (with its error messages).
    // Without one, load errors are logged.
    void setLoader(std::function<void(const char*)> loader) { this->loader = std::move(loader); }
    // Host input: a key code into the key buffer; false when the buffer refuses it (full).
    bool postKey(unsigned short code);
    // Back to idle: threads, program timers and regions closed, key buffer flushed.
    void init();
    // init, then the loaded program again from its entry point over the memory it left.
    void reload();

    // The host path of the executable for filename; 1 when filename is itself one, 0 when
    // its association gave it. ExfFileNotFoundException when there is none.
    int getExecutableFile(const char* filename, std::string& localExf);
    // Loads and starts the program for the host path filename (data files through their
    // association). Only the three load exceptions leave it.
    void load(const char* filename);
    // The front end's call: configures this machine's log from its settings, and the process
    // log to share its output and level.
    void setupLog();

    // A new host search of pattern (a host path below the virtual root) for the file services,
    // made by the host's factory. Null: the host has none.
    using FindFiles =
        std::function<std::unique_ptr<SDFindFile>(const char* pattern, unsigned char attrib)>;
    void setFindFiles(FindFiles factory) { findFiles = std::move(factory); }
    std::unique_ptr<SDFindFile> createSDFindFile(const char* pattern, unsigned char attrib);
    // What the file services of every thread share: handles, searches, directories, DTA.
    FDMgr& getFDMgr() const { return *fdMgr; }
    FindFileTable& getFindFileTable() const { return *findFileTable; }
    // The program has ended (or makes way for a reload or a load): its files are closed, its
    // searches released, the DTA address and the current directory are the program's own again.
    void endProgramFiles();

    TavikoDirectory* getTavikoDirectory() const { return tavikoDirectory.get(); }
    UnixDirectory* getLocalDirectory() const { return localDirectory; }
    // The program loaded last; null before the first load.
    const ExfFile* getExfFile() const { return exfFile.get(); }
    // Its labels, from the symbol file beside it; null when it has none.
    const SymbolTable* getSymbols() const { return symbols.get(); }

    // Every thread, now and made later, reports each instruction to observer (trace,
    // debugger); not owned, null for none.
    void setCpuObserver(CpuObserver* observer);
    CpuObserver* getCpuObserver() const override { return cpuObserver; }
    // Every thread, now and made later, reports its service calls to observer (call log,
    // debugger); not owned, null for none.
    void setCallObserver(CallObserver* observer);
    CallObserver* getCallObserver() const override { return callObserver; }
    // Told of faults and of the program's end, with the thread (not owned; null: none).
    void setDebugger(Debugger* d) { debugger = d; }
    // The emulated threads (sound players left out), front to back.
    std::vector<Thread*> getThreads() const;

    // Faults of the running program (counted from its start) and the last one in a line, for
    // the front ends. The first faultReportLimit are logged in full, the rest once a second in a
    // summary with their count, so a program that faults in a loop does not flood the log.
    static constexpr uint64_t faultReportLimit = 16;
    uint64_t getFaultCount() const { return faultCount; }
    const std::string& getLastFault() const { return lastFault; }

    // Statistics since the last load: slices whose threads ran, cycles and instructions used.
    uint64_t getSliceCount() const { return sliceCount; }
    uint64_t getCycleCount() const { return cycleCount; }
    uint64_t getInstructionCount() const { return instructionCount; }
    void addInstructions(uint64_t count) override { instructionCount += count; }

    // taviko_state.cpp: save states.
    // The whole machine as tagged sections in a fixed order, uncompressed, in the latest
    // format: what a state file compresses, and what a rewind ring can keep as it is (a tenth
    // of a megabyte or so, made in well under a millisecond: large planes leave out their
    // blocks of zeros).
    std::vector<uint8_t> saveState();
    // The same, written over into and reusing its capacity: a rewind ring that saves into its
    // oldest entry allocates nothing once it is full.
    void saveState(std::vector<uint8_t>& into);
    // Loads a state made by saveState (or of an older format, as a state file names it). One
    // that is refused (StateException, with the reason) leaves this machine exactly as it was:
    // it is put back from its own state, taken before the load. Files the state had open are opened
    // again by path and position, its searches made again, its current directory entered; what
    // could not be is returned, a line each (the device sees such a handle fail at its next use).
    std::vector<std::string> loadState(std::span<const uint8_t> state,
                                       uint32_t format = Serializer::latestFormat);
    // The host path of the program a state runs, read from its first section; empty for none.
    // StateException when that section cannot be read.
    static std::string stateProgram(std::span<const uint8_t> state);
    // Why a state made with these settings could not be loaded (a CPU speed or after-image time
    // out of what a state keeps), or empty: a save is refused up front rather than written.
    static std::string stateSettingsProblem(const Option& options);
    // Saves or loads every component, in the state's order.
    void serialize(Serializer& s);

private:
    // What a loaded state asks of the host, done once the state has been applied.
    struct HostState {
        unsigned short fileCounter = 0;
        std::vector<FDMgr::OpenFile> files; // paths relative to the root
        uint32_t nextSearch = 0;
        uint64_t searchesMade = 0;
        std::vector<FindFileTable::Saved> searches; // patterns relative to the root
        std::string currentDirectory;
        int64_t clockOffset = 0; // calendar seconds at slice 0 of the state's count
    };
    // Loads state into this machine, components first cleared; throws StateException.
    void applyState(std::span<const uint8_t> state, uint32_t format);
    std::vector<std::string> restoreHostState();
    void serializeProgram(Serializer& s);
    void serializeSettings(Serializer& s);
    void serializeMachine(Serializer& s);
    void serializeThreads(Serializer& s);
    void serializeHost(Serializer& s);
    // host below the virtual root, relative to it; empty when it is not below it.
    std::string relativeToRoot(const std::string& host) const;
    // The host path of a relative one from a state; StateException for one that leaves the root.
    std::string fromRoot(const std::string& relative) const;
    HostState hostState;

    // Carries out a request that is due; false once a shutdown has been carried out.
    bool serveRequests();
    void carryOutNewLoad();
    // The program has ended: its files reach the host, its picture settles.
    void endProgram();
    // Logs a fault under the flood limit and keeps it as the last one.
    void reportFault(const char* message, const TavikoException& fault, const std::string& line,
                     Thread* thread);
    // The summary of the faults counted but not logged, if any.
    void summarizeFaults();
    DeviceState device;
    TavikoState state = tavikostate::idle;
    ThreadState mainThreadState = threadstate::ended;
    unsigned long pspAddress = 0;
    static constexpr unsigned long defaultDtaAddress = 0x1020;
    unsigned long dtaAddress = defaultDtaAddress;
    std::string programDirectory = "b:\\"; // the loaded program's own current directory
    bool tavSysTableWritten = false;
    ThreadId lastThreadId = 0; // ids are never reused within a machine
    SDLcd* sdLcd = nullptr;    // the host window, not owned
    std::unique_ptr<CMLcd> cmLcd;
    std::unique_ptr<KeyBuffer> keyBuffer;
    std::unique_ptr<SysTimer> sysTimer;
    std::unique_ptr<TimerResourceMgr> timerResourceMgr;
    std::unique_ptr<TimerMgr> timerMgr;
    std::unique_ptr<TimerMgr> sysTimerMgr;
    std::unique_ptr<WatchDT> watchDT;
    std::unique_ptr<MemoryForCpu> memoryForCpu;
    UnixDirectory* localDirectory = nullptr; // the caller's
    std::unique_ptr<TavikoDirectory> tavikoDirectory;
    std::unique_ptr<FilerIniMgr> filerIniMgr;
    std::unique_ptr<ExfFile> exfFile;
    std::unique_ptr<SymbolTable> symbols;
    std::unique_ptr<FDMgr> fdMgr;
    std::unique_ptr<FindFileTable> findFileTable;
    std::unique_ptr<DosMachine> dosMachine;
    int requestTicks = 0;
    std::string newLoadFileName;
    bool finished = false;
    uint64_t programStarts = 0;
    int slicePhase = 0; // 0-63: which slice of the emulated second ran last
    std::function<void(const char*)> loader;
    FindFiles findFiles;
    CpuObserver* cpuObserver = nullptr;
    CallObserver* callObserver = nullptr;
    Debugger* debugger = nullptr;
    uint64_t sliceCount = 0;
    uint64_t cycleCount = 0;
    uint64_t instructionCount = 0;
    uint64_t faultCount = 0;
    int settleSteps = settleLimit; // nothing to settle before a program has run
    uint64_t unreportedFaults = 0;
    std::string lastFault;
    std::unique_ptr<SoundMixer> soundMixer; // outlives the players in threadList
    ThreadList threadList;
    MainThread* mainThread = nullptr; // in threadList
};
