/*
 * Dispatches an emulated program's LCD service call to the object that implements it. callLcdFunc
 * reads the service number from the parameter block, createLcdFunc maps it to a fresh LcdFunc, and
 * that object reads its own arguments from the same block. The object lives for one call only, so
 * anything lasting is kept in the display or in device memory. Its int result is then split over
 * two registers.
 */
#include "lcd/lcdintr.h"

#include "base/register.h"
#include "base/require.h"
#include "lcd/lcdfuncblend.h"
#include "lcd/lcdfuncblink.h"
#include "lcd/lcdfuncblstart.h"
#include "lcd/lcdfuncblstop.h"
#include "lcd/lcdfunccls.h"
#include "lcd/lcdfuncgetbufsiz.h"
#include "lcd/lcdfuncgv_aput.h"
#include "lcd/lcdfuncgv_circle.h"
#include "lcd/lcdfuncgv_clear.h"
#include "lcd/lcdfuncgv_get.h"
#include "lcd/lcdfuncgv_kput.h"
#include "lcd/lcdfuncgv_kput2.h"
#include "lcd/lcdfuncgv_line.h"
#include "lcd/lcdfuncgv_place.h"
#include "lcd/lcdfuncgv_point.h"
#include "lcd/lcdfuncgv_pset.h"
#include "lcd/lcdfuncgv_put.h"
#include "lcd/lcdfuncgv_reverse.h"
#include "lcd/lcdfuncgv_sput.h"
#include "lcd/lcdfuncgv_square.h"
#include "lcd/lcdfunclcdfreeze.h"
#include "lcd/lcdfuncrevend.h"
#include "lcd/lcdfuncreverse.h"
#include "lcd/lcdfuncrevstart.h"
#include "lcd/lcdfuncrevstop.h"
#include "lcd/lcdfuncscreen.h"
#include "lcd/lcdmachine.h"
#include "log/log.h"
#include "memory/memoryinside.h"
#include "memory/tavaddress.h"

namespace {

// Passed to velmoRequire to say where a failed check was made.
constexpr const char* source = "lcd/lcd: LcdIntr::LcdIntr(Taviko *)";

} // namespace

// Each initialiser tolerates a null machine, so that case reaches the checks in the body instead
// of being dereferenced here.
LcdIntr::LcdIntr(LcdMachine* taviko)
    : cmlcd(taviko ? taviko->getCMLcd() : nullptr),
      systemAddress(taviko ? taviko->getSystemAddress() : nullptr),
      log(taviko ? &taviko->getLog() : nullptr) {
    // With a null machine this pointer is null too, so the check covers both a missing machine and
    // a missing display.
    velmoRequire(cmlcd != nullptr, source, "cmlcd");
    velmoRequire(systemAddress != nullptr, source, "systemAddress");
}

// Builds the object without running it. The param pointer is handed on to the object, so the block
// view has to stay alive as long as the object is used.
std::unique_ptr<LcdFunc> LcdIntr::createLcdFunc(int n, const MemoryForInside* param) {
    // Many services answer to two numbers. The distance is 41 up to 30 and 71 but 42 for 31 and 73
    // and for 32 and 74, so the second number can't be computed from the first and both are
    // listed.
    switch (n) {
    case 0:
        return std::make_unique<LcdFuncScreen>(param, cmlcd);
    case 2:
        return std::make_unique<LcdFuncCls>(param, cmlcd);
    case 7:
        return std::make_unique<LcdFuncGetbufsiz>(param, cmlcd);
    case 8:
        return std::make_unique<LcdFuncReverse>(param, cmlcd);
    case 9:
        return std::make_unique<LcdFuncRevstart>(param, cmlcd);
    case 10:
        return std::make_unique<LcdFuncRevstop>(param, cmlcd);
    case 11:
        return std::make_unique<LcdFuncRevend>(param, cmlcd);
    case 13:
        return std::make_unique<LcdFuncBlink>(param, cmlcd);
    case 14:
        return std::make_unique<LcdFuncBlstop>(param, cmlcd);
    case 15:
        return std::make_unique<LcdFuncBlstart>(param, cmlcd);
    case 16:
        return std::make_unique<LcdFuncBlend>(param, cmlcd);
    case 17:
        return std::make_unique<LcdFuncLcdfreeze>(param, cmlcd);
    case 20:
    case 61:
        return std::make_unique<LcdFuncGv_kput>(param, cmlcd);
    case 21:
    case 62:
        return std::make_unique<LcdFuncGv_sput>(param, cmlcd);
    case 22:
    case 63:
        return std::make_unique<LcdFuncGv_aput>(param, cmlcd);
    case 24:
    case 65:
        return std::make_unique<LcdFuncGv_line>(param, cmlcd);
    case 25:
    case 66:
        return std::make_unique<LcdFuncGv_square>(param, cmlcd);
    case 26:
    case 67:
        return std::make_unique<LcdFuncGv_circle>(param, cmlcd);
    case 27:
    case 68:
        return std::make_unique<LcdFuncGv_pset>(param, cmlcd);
    case 28:
    case 69:
        return std::make_unique<LcdFuncGv_point>(param, cmlcd);
    case 29:
    case 70:
        return std::make_unique<LcdFuncGv_get>(param, cmlcd);
    case 30:
    case 71:
        return std::make_unique<LcdFuncGv_put>(param, cmlcd);
    case 31:
    case 73:
        return std::make_unique<LcdFuncGv_reverse>(param, cmlcd);
    case 32:
    case 74:
        return std::make_unique<LcdFuncGv_clear>(param, cmlcd);
    case 60:
        // The one service that also needs the address map, because it writes the window origin to
        // device memory.
        return std::make_unique<LcdFuncGv_place>(param, cmlcd, systemAddress);
    case 161:
        return std::make_unique<LcdFuncGv_kput2>(param, cmlcd);
    default:
        // Null lets the caller tell an unsupported number from a service that ran and returned 0.
        return nullptr;
    }
}

// Runs one service call to completion; both result registers are overwritten even when the number
// is unsupported.
void LcdIntr::callLcdFunc(Register* reg) {
    // Declared before the function object built on it, so it is destroyed after that object.
    const MemoryForInside param(systemAddress->getMemory(), reg->a0);
    const int n = static_cast<int>(param.read16_u(0));
    log->output(Log::LogLevel::Trace, "LCD interrupt no. %d\n", n);
    // Stays 0 for an unsupported number, which therefore looks like success to the emulated
    // program.
    int result = 0;
    if (std::unique_ptr<LcdFunc> func = createLcdFunc(n, &param)) {
        result = func->callLcdFunc();
    } else {
        log->output(Log::LogLevel::Warning, "Velmo doesn't support this LCD interrupt no.%d\n", n);
    }
    // Made unsigned so that the shift below brings in zeros and not copies of the sign bit.
    const auto value = static_cast<unsigned>(result);
    // A result of -1 gives 0xFFFF in both registers, 0xFFFFFF gives d0 = 0xFFFF and d1 = 0x00FF,
    // and 0xFFFF gives d0 = 0xFFFF and d1 = 0.
    reg->d0 = value & 0xFFFF;
    reg->d1 = value >> 16;
}
