/*
 * Carries out BIOS calls for one thread: callBiosIntr picks a handler by d0, and the handlers take
 * arguments from the caller's registers and write results back there. The registers pointer is set
 * at each call, before any handler runs. Timers, clock and keys belong to the machine; only the
 * buzzer settings are kept here, per thread.
 */
#include "wbios/wbios.h"

#include "base/serializer.h"

#include "base/register.h"
#include "base/require.h"
#include "base/servedthread.h"
#include "input/keybuffer.h"
#include "log/log.h"
#include "memory/tavaddress.h"
#include "sound/soundasync.h"
#include "timer/timermgr.h"
#include "wbios/biosmachine.h"
#include "wbios/watchdt.h"

// Each pointer is fetched only if its source is not null, so a null machine or thread shows up in
// the checks below instead of being dereferenced here.
BiosIntr::BiosIntr(BiosMachine* machine, ServedThread* thread)
    : machine(machine), thread(thread), keybuf(machine ? machine->getKeyBuffer() : nullptr),
      timermgr(machine ? machine->getTimerMgr() : nullptr),
      systimermgr(machine ? machine->getSysTimerMgr() : nullptr),
      watchDT(machine ? machine->getWatchDT() : nullptr),
      threadState(thread ? thread->getState() : nullptr),
      log(machine ? &machine->getLog() : Log::getInstance()) {
    velmoRequire(thread != nullptr, "wbios/wbios", "thread");
    velmoRequire(threadState != nullptr, "wbios/wbios", "threadState");
    velmoRequire(keybuf != nullptr, "wbios/wbios", "keybuf");
    velmoRequire(timermgr != nullptr, "wbios/wbios", "timermgr");
    velmoRequire(systimermgr != nullptr, "wbios/wbios", "systimermgr");
    velmoRequire(watchDT != nullptr, "wbios/wbios", "watchDT");
}

void BiosIntr::callBiosIntr(Register* regs) {
    log->output(Log::LogLevel::Trace, "BIOS interrupt no.0x%lx\n",
                static_cast<unsigned long>(regs->d0));
    registers = regs;
    // 0x21C is function 2 of group 0x1C, and 0x1021C the same for the system's timers. An unknown
    // number leaves the registers as they were.
    switch (regs->d0) {
    case 0x117:
        bi_getbtn();
        break;
    case 0x217:
        bi_sensbtn();
        break;
    case 0xB18:
        regs->d1 = 0;
        break;
    case 0x11A:
        bi_tmread();
        break;
    case 0x31A:
        bi_dtread();
        break;
    case 0x11C:
        bi_tmset(timermgr);
        break;
    case 0x21C:
        bi_tmdel(timermgr);
        break;
    case 0x1011C:
        bi_tmset(systimermgr);
        break;
    case 0x1021C:
        bi_tmdel(systimermgr);
        break;
    case 0x21D:
        bi_buzzer();
        break;
    case 0x51D:
    case 0x101D:
        regs->d1 = 0x87;
        break;
    case 0x81D:
        regs->d1 = 0x6800;
        regs->d2 = 0x989;
        break;
    case 0xB1D:
        bi_buzzinit();
        break;
    case 0xE1D:
        bi_melody();
        break;
    case 0x111D:
        regs->d1 = 0;
        break;
    default:
        break;
    }
}

void BiosIntr::bi_getbtn() {
    // A result of 0 puts the thread into the button wait.
    if (keybuf->emu_bi_getbtn(registers) == 0) {
        *threadState = threadstate::waitingButton;
    }
}

void BiosIntr::bi_sensbtn() {
    keybuf->emu_bi_sensbtn(registers);
}

// At 14:05:09 d2 is 0x14, d3 0x05 and a1 0x09, as of the clock's last update.
void BiosIntr::bi_tmread() {
    registers->d1 = 0;
    registers->d2 = static_cast<uint32_t>(watchDT->getHourBcd());
    registers->d3 = static_cast<uint32_t>(watchDT->getMinBcd());
    registers->a1 = static_cast<uint32_t>(watchDT->getSecBcd());
}

void BiosIntr::bi_dtread() {
    registers->d1 = 0;
    registers->d2 = static_cast<uint32_t>(watchDT->getYearBcd());
    registers->d3 = static_cast<uint32_t>(watchDT->getMonthBcd());
    registers->a1 = static_cast<uint32_t>(watchDT->getMDayBcd());
}

void BiosIntr::bi_tmset(TimerMgr* mgr) {
    // The mask leaves 0 to 15, so only the upper bound needs a test; 0, 1 and 2 are the manager's
    // rates.
    const int rate = static_cast<int>(registers->d1 & 0xF);
    if (rate <= TimerMgr::hz64) {
        // a1 is the function to start and the low 16 bits of d2 the period. The manager's 0 for no
        // timer becomes d1 = 1 below.
        registers->a0 = static_cast<uint32_t>(mgr->createTimerCommon(
            rate, registers->a1, static_cast<unsigned short>(registers->d2)));
    }
    registers->d1 = registers->a0 == 0 ? 1 : 0;
}

void BiosIntr::bi_tmdel(TimerMgr* mgr) {
    // The result is not passed on: d1 is 0 for an address without a timer too.
    mgr->deleteTimer(registers->a0);
    registers->d1 = 0;
}

bool BiosIntr::roomForPlayer() const {
    // Counts the whole machine's players, not this thread's: with 15 playing one more may join,
    // with 16 it is dropped.
    if (machine->countSoundPlayers() >= maxSoundPlayers) {
        log->output(Log::LogLevel::Warning,
                    "\nWarning. Too many sounds at once; one is dropped.\n");
        return false;
    }
    return true;
}

void BiosIntr::bi_buzzer() {
    if (roomForPlayer()) {
        auto player =
            std::make_unique<SoundSync>(machine->getSoundMachine(), buzzerTempo, buzzerVolume);
        // d2 packs two arguments in its low byte: 0x35 passes 5, then 3.
        player->init(static_cast<int>(registers->d1), static_cast<int>(registers->d2 & 0xF),
                     static_cast<int>((registers->d2 >> 4) & 0xF));
        machine->addSoundPlayer(std::move(player));
    }
    // Done whether or not a player was added, so a dropped sound still stops the thread.
    thread->stop();
    registers->d1 = 0;
}

// Applies to players this thread starts afterwards; those already made were given their values at
// construction.
void BiosIntr::bi_buzzinit() {
    buzzerVolume = static_cast<int>(registers->d1);
    buzzerTempo = static_cast<int>(registers->d2);
}

void BiosIntr::bi_melody() {
    if (!roomForPlayer()) {
        return;
    }
    auto player = std::make_unique<SoundAsync>(machine->getSoundMachine(), buzzerTempo,
                                               buzzerVolume, registers->a0);
    // A player that has already ended after construction is not added, and is destroyed on return.
    if (*player->getState() != threadstate::ended) {
        machine->addSoundPlayer(std::move(player));
    }
}

void BiosIntr::serialize(Serializer& s) {
    s.integer(buzzerVolume);
    s.integer(buzzerTempo);
}
