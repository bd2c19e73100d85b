#pragma once

#include "base/register.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class Memory;

// The names of the service calls a program can make and where their arguments are, for the
// call log, the debugger's call catches and the trace.
class ServiceCalls {
public:
    enum class Group { Tavsys, Bios, Lcd, Ravuz, Unknown };
    // One call as the dispatcher sees it. number: the tavsys number, the BIOS function (all of
    // d0), the LCD function (the block's first word) or the RAVuz function (AH).
    struct Call {
        Group group = Group::Unknown;
        uint32_t number = 0;
        const char* name = nullptr; // null: a number no service knows
        // Where the arguments are: "label=SOURCE[:KIND]" items, space separated. SOURCE is
        // a register (d0..a3), hN/wN/bN (16, 24 or 8 bits at a0 + N), or an x86 image field
        // (AL AX BX CX DX, DSDX DSSI ESDI as far addresses, CXDX as 32 bits). KIND s: a
        // string there; p: a device path there; h: a file handle.
        const char* arguments = "";
    };

    // The call made with regs (before it is served) to target, reading memory for the LCD
    // and RAVuz function numbers.
    static Call identify(const Register& regs, unsigned long target, const Memory& memory);
    // A call by its name (TAV_MENU, BIOS_GETBTN, LCD_GV_KPUT, DOS_READ).
    static std::optional<Call> byName(std::string_view name);
    static const char* groupName(Group group);
    static std::optional<Group> groupByName(std::string_view name);
    // "TAV_MENU", or "tavsys 0x1ff" for a number no service knows.
    static std::string label(const Call& call);
};
