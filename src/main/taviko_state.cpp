// Save states of the machine: every component through its serialize, in one fixed order.
#include "base/serializer.h"
#include "directory/tavikodirectory.h"
#include "directory/unixdirectory.h"
#include "input/keybuffer.h"
#include "lcd/cmlcd.h"
#include "lcd/port.h"
#include "main/exffile.h"
#include "main/taviko.h"
#include "memory/memory.h"
#include "memory/memorycpu.h"
#include "option/option.h"
#include "sound/soundasync.h"
#include "sound/soundmixer.h"
#include "thread/thread.h"
#include "timer/timermgr.h"
#include "wbios/watchdt.h"

#include <algorithm>
#include <ctime>
#include <exception>
#include <filesystem>
#include <set>

namespace {

// Longest path or text a state may hold.
constexpr std::size_t maxText = 4096;
// More list members than a program can make (16 players, 16 timer threads, the main thread)
// with room to spare; beyond it a state is no state.
constexpr uint32_t maxListMembers = 1024;

// The kinds of thread-list members.
enum class Member : uint8_t { mainThread, thread, silentPlayer, tonePlayer, melodyPlayer };

// The order of the tests decides the answer. A MainThread is a Thread too, so it is recognised by
// its address before the cast to Thread can claim it, and SoundAsync is tried before SoundSync so
// that an object that passes both casts counts as a melody player. What passes no test is saved as
// a silent player, so a new kind of list member needs its own test here and its own branch in
// serializeThreads.
Member memberKind(Threadable* member, const MainThread* main) {
    if (member == main) {
        return Member::mainThread;
    }
    if (dynamic_cast<Thread*>(member) != nullptr) {
        return Member::thread;
    }
    if (dynamic_cast<SoundAsync*>(member) != nullptr) {
        return Member::melodyPlayer;
    }
    if (dynamic_cast<SoundSync*>(member) != nullptr) {
        return Member::tonePlayer;
    }
    return Member::silentPlayer;
}

// A budget beyond a slice of a 100x machine, or none, is no setting a state keeps.
constexpr int32_t maxCpuSpeed = 100000;
constexpr int32_t maxAfterImageTime = 1000000;

// Shared by stateSettingsProblem and the load in serializeSettings, so that a setting accepted for
// saving is accepted again on loading. Both ends are inclusive: a CPU speed of 1 passes and 0 does
// not, while an after-image time of 0 passes.
bool inStateRange(int32_t cpuSpeed, int32_t afterImageTime) {
    return cpuSpeed >= 1 && cpuSpeed <= maxCpuSpeed && afterImageTime >= 0 &&
           afterImageTime <= maxAfterImageTime;
}

} // namespace

// An empty string means the settings can be kept. Otherwise the text names both limits and both
// present values, without saying which of the two is out of range.
std::string Taviko::stateSettingsProblem(const Option& o) {
    if (inStateRange(o.get_cpu_speed(), o.get_ai_value())) {
        return {};
    }
    return "a state keeps Common.Speed.CpuSpeed from 1 to " + std::to_string(maxCpuSpeed) +
           " and Common.LCD.AfterImageTime from 0 to " + std::to_string(maxAfterImageTime) +
           ", not " + std::to_string(o.get_cpu_speed()) + " and " +
           std::to_string(o.get_ai_value());
}

std::vector<uint8_t> Taviko::saveState() {
    std::vector<uint8_t> state;
    saveState(state);
    return state;
}

// The buffer is moved into the serializer and moved back by release, which is how its capacity
// survives from one save to the next. Its former contents are given up at the first line, so a
// caller must not count on them if serialize throws.
void Taviko::saveState(std::vector<uint8_t>& into) {
    Serializer s = Serializer::into(std::move(into));
    serialize(s);
    into = s.release();
}

// One function serves both directions: the serializer either writes each value or reads it back,
// so the order of the calls is the format itself. PROG stays first because stateProgram reads only
// that section. MACH has to come before THRD, as the thread checks use the lastThreadId and
// mainThreadState that MACH has just loaded.
void Taviko::serialize(Serializer& s) {
    s.section("PROG", [this](Serializer& t) { serializeProgram(t); });
    s.section("SETS", [this](Serializer& t) { serializeSettings(t); });
    s.section("MACH", [this](Serializer& t) { serializeMachine(t); });
    s.section("SNDM", [this](Serializer& t) { soundMixer->serialize(t); });
    s.section("THRD", [this](Serializer& t) { serializeThreads(t); });
    s.section("TIMR", [this](Serializer& t) {
        timerMgr->serialize(t);
        sysTimerMgr->serialize(t);
    });
    s.section("LCD ", [this](Serializer& t) {
        cmLcd->serialize(t);
        static_cast<Port*>(memoryForCpu->getPort())->getLcdPort()->serialize(t);
    });
    // The key buffer gets the outer serializer directly, unlike its neighbours, which are each
    // called inside a section opened here.
    keyBuffer->serialize(s);
    s.section("WDT ", [this](Serializer& t) { watchDT->serialize(t); });
    s.section("HOST", [this](Serializer& t) { serializeHost(t); });
    s.section("RAM ",
              [this](Serializer& t) { t.sparseBytes(device.getMemory().data(), Memory::size); });
}

// The flag comes first, so a reader knows whether an ExfFile record follows. When loading, an
// empty ExfFile is made for serialize to fill; a state saved without a program drops the one this
// machine had. stateProgram reads the same fields in the same order, so a field added here must be
// added there.
void Taviko::serializeProgram(Serializer& s) {
    bool loaded = exfFile != nullptr;
    s.integer(loaded);
    if (loaded) {
        if (s.isLoading()) {
            exfFile = ExfFile::restored();
        }
        exfFile->serialize(s);
    } else if (s.isLoading()) {
        exfFile.reset();
    }
    // The addresses pass through 32-bit locals, so the state has the same layout whatever the
    // width of unsigned long. The members are assigned only after the range check, which runs on
    // saving as well as on loading.
    auto psp = static_cast<uint32_t>(pspAddress);
    auto dta = static_cast<uint32_t>(dtaAddress);
    s.integer(psp);
    s.integer(dta);
    s.text(programDirectory, maxText);
    if (psp >= Memory::size || dta >= Memory::size) {
        throw StateException("a PSP or DTA outside device memory");
    }
    pspAddress = psp;
    dtaAddress = dta;
}

// The values are read into locals and checked before any option changes. The warning flag and the
// CPU timer switch are also handed to memoryForCpu and to the CPU timer, since setting the option
// alone does not call either of them.
void Taviko::serializeSettings(Serializer& s) {
    Option& o = device.getOption();
    bool warnOddAccess = o.get_warn_odd_access();
    bool cpuTimer = o.get_enable_cpu_timer();
    int32_t cpuSpeed = o.get_cpu_speed();
    bool afterImage = o.get_after_image();
    bool antialias = o.get_anti_alias();
    int32_t afterImageTime = o.get_ai_value();
    s.integer(warnOddAccess);
    s.integer(cpuTimer);
    s.integer(cpuSpeed);
    s.integer(afterImage);
    s.integer(antialias);
    s.integer(afterImageTime);
    if (s.isSaving()) {
        return;
    }
    if (!inStateRange(cpuSpeed, afterImageTime)) {
        throw StateException("a CPU speed or after-image time out of range");
    }
    o.set_warn_odd_access(warnOddAccess);
    o.set_enable_cpu_timer(cpuTimer);
    o.set_cpu_speed(cpuSpeed);
    o.set_after_image(afterImage);
    o.set_anti_alias(antialias);
    o.set_ai_value(afterImageTime);
    memoryForCpu->setWarnOddAccess(warnOddAccess);
    device.getCpuTimer().setEnabled(cpuTimer);
}

// Most fields are loaded straight into the members and checked only afterwards, so a refused state
// leaves wrong values here until loadState puts the earlier machine back. A new field that has a
// limited range belongs in the checks below.
void Taviko::serializeMachine(Serializer& s) {
    s.integer(state);
    s.integer(mainThreadState);
    s.integer(requestTicks);
    s.text(newLoadFileName, maxText);
    s.integer(tavSysTableWritten);
    s.integer(lastThreadId);
    s.integer(slicePhase);
    s.integer(sliceCount);
    s.integer(cycleCount);
    s.integer(instructionCount);
    s.integer(settleSteps);
    bool halfTick = device.getCpuTimer().getHalfTick();
    s.integer(halfTick);
    // This runs on saving too, where it merely puts back the value just read.
    device.getCpuTimer().setHalfTick(halfTick);
    // The calendar clock as the time at slice 0 of the slice count.
    if (s.isSaving()) {
        // Worked through: a clock that reads second 1000000 when sliceCount is 6400 has run 6400 /
        // 64 = 100 seconds, so 999900 is stored. restoreHostState adds the 100 back. timegm and
        // gmtime_r both treat the fields as UTC, so the host's time zone does not shift the
        // result.
        std::tm now = watchDT->getClock().now();
        hostState.clockOffset =
            static_cast<int64_t>(::timegm(&now)) - static_cast<int64_t>(sliceCount / 64);
    }
    s.integer(hostState.clockOffset);
    if (s.isSaving()) {
        return;
    }
    // The enum comparisons rely on running and destroyRequested being the lowest and highest
    // machine states, and waitingKey and ended the lowest and highest thread states. A state added
    // outside those ends would be refused here.
    if (state < tavikostate::running || state > tavikostate::destroyRequested ||
        mainThreadState < threadstate::waitingKey || mainThreadState > threadstate::ended ||
        slicePhase < 0 || slicePhase > 63 || settleSteps < 0 || settleSteps > settleLimit ||
        requestTicks < 0) {
        throw StateException("a machine state out of range");
    }
    // A clock a year 10000 cannot show is no clock.
    constexpr int64_t maxSeconds = 253402300799;
    // The slice count is bounded as well as the offset, so the sum formed in restoreHostState
    // cannot overflow 64 bits.
    if (hostState.clockOffset < -maxSeconds || hostState.clockOffset > maxSeconds ||
        sliceCount / 64 > static_cast<uint64_t>(maxSeconds)) {
        throw StateException("a calendar clock out of range");
    }
}

// List order is kept, because runThreads gives the members their turns front to back. For threads,
// the id and the three addresses come before the thread's own data, since the loader needs them to
// construct the object that then reads the rest.
void Taviko::serializeThreads(Serializer& s) {
    auto count = static_cast<uint32_t>(threadList.size());
    s.integer(count);
    // Checked before the loop, so that a damaged count cannot make the loader build objects
    // without end.
    if (s.isLoading() && count > maxListMembers) {
        throw StateException("more threads and players than a program can make");
    }
    if (s.isSaving()) {
        for (auto& member : threadList) {
            Member kind = memberKind(member.get(), mainThread);
            s.integer(kind);
            if (auto* thread = dynamic_cast<Thread*>(member.get())) {
                uint32_t id = thread->getId();
                auto start = static_cast<uint32_t>(thread->getStartAddress());
                auto stack = static_cast<uint32_t>(thread->getInitialStack());
                auto kernelStack = static_cast<uint32_t>(thread->getKernelStack());
                s.integer(id);
                s.integer(start);
                s.integer(stack);
                s.integer(kernelStack);
                thread->serialize(s);
            } else {
                // What is not a Thread is taken to be a SoundSyncNull without a run-time check, in
                // line with addSoundPlayer, which accepts nothing else. Another kind of list
                // member would make this cast wrong.
                static_cast<SoundSyncNull*>(member.get())->serialize(s);
            }
        }
        return;
    }
    std::set<ThreadId> ids;
    for (uint32_t i = 0; i < count; ++i) {
        // The kind is read as a plain byte and compared with the last enumerator before it becomes
        // a Member. The enum's numeric values are therefore part of the format: new kinds go at
        // the end, and the limit below moves with them.
        uint8_t kindByte = 0;
        s.integer(kindByte);
        if (kindByte > static_cast<uint8_t>(Member::melodyPlayer)) {
            throw StateException("a thread of no kind");
        }
        const auto kind = static_cast<Member>(kindByte);
        if (kind == Member::mainThread || kind == Member::thread) {
            uint32_t id = 0;
            uint32_t start = 0;
            uint32_t stack = 0;
            uint32_t kernelStack = 0;
            s.integer(id);
            s.integer(start);
            s.integer(stack);
            s.integer(kernelStack);
            // The first return address goes below the stack, into device RAM.
            if (id == 0 || id > lastThreadId || !ids.insert(id).second || start >= Memory::size ||
                stack < 4 || stack > Memory::size || kernelStack > Memory::size ||
                (kind == Member::mainThread && mainThread != nullptr)) {
                throw StateException("a thread that cannot be made again");
            }
            std::unique_ptr<Thread> thread;
            if (kind == Member::mainThread) {
                auto main = std::make_unique<MainThread>(start, stack, this, kernelStack, id,
                                                         &mainThreadState);
                // The raw pointer is taken before the move, while main still owns the object;
                // afterwards the list owns it and mainThread only refers to it.
                mainThread = main.get();
                thread = std::move(main);
            } else {
                thread = std::make_unique<Thread>(start, stack, this, kernelStack, id);
            }
            // Construction sets up a fresh thread at its start address; this call then loads the
            // saved data over it, so it has to come second.
            thread->serialize(s);
            threadList.push_back(std::move(thread));
            continue;
        }
        // As with threads, a player of the right class is made first and its saved data loaded
        // over it. The zeros given to the constructors are not values from the state.
        std::unique_ptr<SoundSyncNull> player;
        if (kind == Member::melodyPlayer) {
            player = SoundAsync::restored(this);
        } else if (kind == Member::tonePlayer) {
            player = std::make_unique<SoundSync>(this, 0, 0);
        } else {
            player = std::make_unique<SoundSyncNull>(this, 0, 0);
        }
        player->serialize(s);
        threadList.push_back(std::move(player));
    }
    if (mainThread != nullptr && *mainThread->getState() != mainThreadState) {
        throw StateException("a main thread whose state is not the machine's");
    }
}

// The comparison is purely lexical and never looks at the disk. With a root of /data/root,
// /data/root/a/b.txt gives a/b.txt, /data/other/x gives ../other/x and so an empty string, and the
// root itself gives "." and so an empty string too.
std::string Taviko::relativeToRoot(const std::string& host) const {
    std::string root;
    if (localDirectory == nullptr || localDirectory->getdir(root) != 0 || root.empty()) {
        return {};
    }
    const std::filesystem::path r = std::filesystem::path(root).lexically_normal();
    const std::filesystem::path relative =
        std::filesystem::path(host).lexically_normal().lexically_relative(r);
    const std::string text = relative.string();
    if (text.empty() || relative.is_absolute() || text == "." || text.starts_with("..")) {
        return {};
    }
    return text;
}

// Every component is examined, so a/../b is refused although it would end up inside the root, and
// so is ./a. An absolute path has to be refused as well, because joining one to the root with the
// / operator would discard the root.
std::string Taviko::fromRoot(const std::string& relative) const {
    const std::filesystem::path p(relative);
    bool inside = !relative.empty() && p.is_relative();
    for (const auto& part : p) {
        inside = inside && part != ".." && part != ".";
    }
    if (!inside) {
        throw StateException("a host path that leaves the virtual root: " + relative);
    }
    std::string root;
    if (localDirectory == nullptr || localDirectory->getdir(root) != 0 || root.empty()) {
        // A machine without a root has no host files to open.
        throw StateException("host files for a machine without a virtual root");
    }
    return (std::filesystem::path(root) / p).string();
}

// Saving first gathers the host side into hostState, then the shared code below writes it; loading
// fills hostState through the same code. Nothing is opened or searched while loading:
// restoreHostState does that once the whole state has been accepted.
void Taviko::serializeHost(Serializer& s) {
    if (s.isSaving()) {
        hostState.fileCounter = fdMgr->getCounter();
        hostState.files.clear();
        for (FDMgr::OpenFile f : fdMgr->describe()) {
            f.host = relativeToRoot(f.host);
            hostState.files.push_back(std::move(f));
        }
        hostState.nextSearch = findFileTable->getNext();
        hostState.searchesMade = findFileTable->getMade();
        hostState.searches = findFileTable->describe();
        for (FindFileTable::Saved& search : hostState.searches) {
            search.path = relativeToRoot(search.path);
        }
        // Cleared first, so that a machine without a TavikoDirectory saves an empty name and not
        // one left from an earlier save or load.
        hostState.currentDirectory.clear();
        if (tavikoDirectory) {
            tavikoDirectory->getdir(hostState.currentDirectory);
        }
    }
    s.integer(hostState.fileCounter);
    // On loading, this first value is the size of the old list and is overwritten by the next
    // line. The count is checked against the handle limit before that many blank entries are made
    // for the loop to fill.
    auto files = static_cast<uint32_t>(hostState.files.size());
    s.integer(files);
    if (s.isLoading()) {
        if (files > FDMgr::maxHandles) {
            throw StateException("more open files than handles");
        }
        hostState.files.assign(files, {});
    }
    std::set<unsigned short> handles;
    for (FDMgr::OpenFile& f : hostState.files) {
        s.integer(f.handle);
        s.text(f.host, maxText);
        s.integer(f.flags);
        s.integer(f.position);
        s.integer(f.size);
        s.integer(f.mtime);
        if (s.isLoading()) {
            // Called only for its exception; the joined path is not kept. It also means that a
            // state with open files is refused on a machine without a virtual root, while one
            // without files or searches can still load there.
            fromRoot(f.host);
            if (!handles.insert(f.handle).second) {
                throw StateException("a file handle open twice");
            }
        }
    }
    s.integer(hostState.nextSearch);
    s.integer(hostState.searchesMade);
    auto searches = static_cast<uint32_t>(hostState.searches.size());
    s.integer(searches);
    if (s.isLoading()) {
        if (searches > FindFileTable::maxSearches) {
            throw StateException("more searches than the table keeps");
        }
        hostState.searches.assign(searches, {});
    }
    std::set<uint32_t> references;
    for (FindFileTable::Saved& search : hostState.searches) {
        s.integer(search.reference);
        s.integer(search.made);
        s.text(search.path, maxText);
        s.integer(search.attrib);
        s.integer(search.steps);
        if (s.isLoading()) {
            fromRoot(search.path);
            // Reference 0 stands for no search, and each other reference may appear once, since it
            // is the key under which the search is put back into the table.
            if (search.reference == 0 || !references.insert(search.reference).second) {
                throw StateException("a search reference that is none or twice");
            }
        }
    }
    s.text(hostState.currentDirectory, maxText);
}

// Leaves the machine half changed when it throws, so it is called only from loadState, which can
// undo it. Even the format check comes after the threads have been closed. Data left over after
// the last section is refused, so a state must match the sequence in serialize exactly.
void Taviko::applyState(std::span<const uint8_t> data, uint32_t format) {
    // Threads first: their end closes their players' streams, their timers' threads go.
    closeAllThread();
    timerMgr->closeAll();
    sysTimerMgr->closeAll();
    if (format < Serializer::oldestFormat || format > Serializer::latestFormat) {
        throw StateException("a state of format " + std::to_string(format) + ", which is none");
    }
    Serializer s(data, format);
    serialize(s);
    if (!s.atEnd()) {
        throw StateException("data after the last section");
    }
}

// The steps are: save the present machine, apply the new state, and only then touch the host.
// Whatever exception the load raises, the old state is applied again first, and the caller then
// sees a StateException with the original reason where there is one. The undo also reloads
// hostState, but does not call restoreHostState, as the host's files and searches are still those
// of the old machine.
std::vector<std::string> Taviko::loadState(std::span<const uint8_t> data, uint32_t format) {
    // The machine as it is, to load back should the state be refused: a state loads exactly
    // as it was saved, so that undoes whatever the refused one had changed. The host's files
    // and searches are not touched until the state is known to be good.
    std::vector<uint8_t> before;
    saveState(before);
    auto undo = [&] {
        try {
            applyState(before, Serializer::latestFormat);
        } catch (...) {
            // The machine's own state refused: no machine is left to go on with.
            std::terminate();
        }
    };
    try {
        applyState(data, format);
    } catch (const StateException&) {
        undo();
        throw;
    } catch (const std::exception& e) {
        undo();
        throw StateException(std::string("a state that makes no machine: ") + e.what());
    } catch (...) {
        undo();
        throw StateException("a state that makes no machine");
    }
    // A new start for the host's pacing and the fault count.
    ++programStarts;
    faultCount = unreportedFaults = 0;
    lastFault.clear();
    return restoreHostState();
}

// Failures here no longer refuse the state; each becomes a line for the user and the program goes
// on. The old program's files and searches go first, so that their handles and references cannot
// collide with those of the state.
std::vector<std::string> Taviko::restoreHostState() {
    std::vector<std::string> problems;
    fdMgr->closeAll();
    findFileTable->releaseAll();
    for (FDMgr::OpenFile f : hostState.files) {
        const std::string relative = f.host;
        f.host = fromRoot(relative);
        // Lexically inside is not enough: a link in the root may lead out of it now.
        if (!localDirectory->containsPath(f.host)) {
            f.position = -1; // kept as a handle that fails
            fdMgr->reopen(f);
            problems.push_back("The file " + relative + " (handle " + std::to_string(f.handle) +
                               ") leads outside the virtual root; the program finds it closed.");
            continue;
        }
        if (const std::string problem = fdMgr->reopen(f); !problem.empty()) {
            problems.push_back("The file " + relative + " (handle " + std::to_string(f.handle) +
                               ") " + problem + "; the program finds it closed.");
        }
    }
    // Set after the files have been reopened, so the counter ends at its saved value whatever
    // reopening did to it.
    fdMgr->setCounter(hostState.fileCounter);
    findFileTable->setCounters(hostState.nextSearch, hostState.searchesMade);
    for (const FindFileTable::Saved& saved : hostState.searches) {
        const std::string host = fromRoot(saved.path);
        // A path that leads outside the root and a host without a search factory both end as null,
        // and so share one message.
        std::unique_ptr<SDFindFile> search = localDirectory->containsPath(host)
                                                 ? createSDFindFile(host.c_str(), saved.attrib)
                                                 : nullptr;
        if (!search) {
            problems.push_back("The search " + saved.path + " cannot be made again.");
            continue;
        }
        search->restore(saved.steps); // made again and brought to where it was
        findFileTable->put(saved.reference, saved.made, std::move(search));
    }
    // An empty name means that none was saved, and the directory is left alone.
    if (tavikoDirectory && !hostState.currentDirectory.empty() &&
        tavikoDirectory->chdir(hostState.currentDirectory.c_str()) != 0) {
        problems.push_back("The current directory " + hostState.currentDirectory +
                           " is missing; the program continues in b:\\.");
        tavikoDirectory->chdir("b:\\");
    }
    // The device continues from the time at which it was saved, not from the host's present time:
    // 999900 from the state plus 6400 / 64 slices gives 1000000 again. sliceCount is already the
    // loaded one here.
    std::time_t now =
        static_cast<std::time_t>(hostState.clockOffset) + static_cast<std::time_t>(sliceCount / 64);
    std::tm t{};
    ::gmtime_r(&now, &t);
    watchDT->getClock().resume(t);
    return problems;
}

// Reads the first section without building a machine, so a front end can learn which program a
// state belongs to. The reads mirror serializeProgram: the flag, the ExfFile record if there is
// one, two 32-bit addresses and the directory text.
std::string Taviko::stateProgram(std::span<const uint8_t> data) {
    Serializer s(data);
    std::string path;
    s.section("PROG", [&path](Serializer& t) {
        bool loaded = false;
        t.integer(loaded);
        if (loaded) {
            auto exf = ExfFile::restored();
            exf->serialize(t);
            path = exf->getPath();
        }
        // What follows is the machine's; only the path is wanted.
        uint32_t skip = 0;
        t.integer(skip);
        t.integer(skip);
        std::string directory;
        t.text(directory, maxText);
    });
    return path;
}
