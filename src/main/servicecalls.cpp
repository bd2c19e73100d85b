/*
 * Works out which service a call asks for and gives it a printable name. The call's target, the
 * registers and, for two groups, bytes in memory at a0 are reduced to a group and a number; that
 * pair is looked up in one constant table, which adds a name and argument text. The same table
 * serves the opposite direction, from a name to a group and number. A call it does not list can
 * still be printed by group and number. Nothing here keeps state or changes the machine, so
 * lookups may come in any order.
 */
#include "main/servicecalls.h"

#include "memory/memory.h"

#include <cstdio>
#include <iterator>

namespace {

// One known call. The strings are literals, so pointers to them stay valid for the whole run.
struct Row {
    ServiceCalls::Group group;
    // Must have the form identify() produces for the group: the call target for Tavsys, all of d0
    // for Bios, 16 bits from memory for Lcd, one byte from memory for Ravuz.
    uint32_t number;
    const char* name;
    // Space-separated name=place items, or empty. Nothing in this table's lookups parses them;
    // they are handed on as they stand.
    const char* arguments;
};

using G = ServiceCalls::Group;

// Argument texts shared by several rows: a change to one shows in every call that uses it, as with
// dialog, which serves four.
constexpr const char* rect = "x1=h2 y1=h4 x2=h6 y2=h8";
constexpr const char* kput = "x=h2 y=h4 text=w6:s font=h10 spacing=h12 mode=h14";
constexpr const char* dialog = "line1=a0:s line2=d1:s button=d0";
constexpr const char* menu = "title=a0:s items=d1 count=d0";
constexpr const char* tmset = "rate=d1 function=a1 period=d2";

// Searched from the top, first match wins, so a group and number pair must occur once, and so must
// a name. A number alone may repeat across groups: 14 is LCD_BLSTOP in Lcd and, written 0x0E,
// DOS_SELDRV in Ravuz. Lcd numbers are written in decimal here, the others in hexadecimal.
constexpr Row rows[] = {
    {G::Tavsys, 0x100, "TAV_KEYIN", ""},
    {G::Tavsys, 0x101, "TAV_EXIT_QUERY", ""},
    {G::Tavsys, 0x102, "TAV_ANSWER_102", ""},
    {G::Tavsys, 0x103, "TAV_TEXT_ENTRY", "buffer=d1"},
    {G::Tavsys, 0x104, "TAV_MESSAGE", "lines=a0 count=d0"},
    {G::Tavsys, 0x105, "TAV_DIALOG", dialog},
    {G::Tavsys, 0x106, "TAV_DIALOG_FRAMED", dialog},
    {G::Tavsys, 0x107, "TAV_CANCEL", ""},
    {G::Tavsys, 0x10B, "TAV_ANSWER_10B", ""},
    {G::Tavsys, 0x10C, "TAV_ANSWER_10C", ""},
    {G::Tavsys, 0x10E, "TAV_TITLE", "title=a0:s"},
    {G::Tavsys, 0x10F, "TAV_MENU", menu},
    {G::Tavsys, 0x110, "TAV_MENU_ALT", menu},
    {G::Tavsys, 0x122, "TAV_BUSY_STOP", ""},
    {G::Tavsys, 0x123, "TAV_BUSY_START", ""},
    {G::Tavsys, 0x124, "TAV_TITLE_ALT", "title=a0:s"},
    {G::Tavsys, 0x125, "TAV_COUNTDOWN_START", ""},
    {G::Tavsys, 0x126, "TAV_COUNTDOWN_STOP", ""},
    {G::Tavsys, 0x129, "TAV_WEEKDAY", "x=d0 y=d1"},
    {G::Tavsys, 0x12A, "TAV_DATE", "x=d0 y=d1"},
    {G::Tavsys, 0x12B, "TAV_AMPM", "x=d0 y=d1"},
    {G::Tavsys, 0x12C, "TAV_TIME", "d0=d0 x=d1"},
    {G::Tavsys, 0x12D, "TAV_SECOND", "x=d0 y=d1"},
    {G::Tavsys, 0x12E, "TAV_MENU_F5", menu},
    {G::Tavsys, 0x12F, "TAV_MENU_F5_ALT", menu},
    {G::Tavsys, 0x131, "TAV_TITLE_F5", "title=a0:s"},
    {G::Tavsys, 0x132, "TAV_TITLE_F5_ALT", "title=a0:s"},
    {G::Tavsys, 0x133, "TAV_MESSAGE_F5", "lines=a0 count=d0"},
    {G::Tavsys, 0x134, "TAV_DIALOG_F5", dialog},
    {G::Tavsys, 0x135, "TAV_DIALOG_FRAMED_F5", dialog},
    {G::Tavsys, 0x13A, "TAV_ANSWER_13A", ""},
    {G::Tavsys, 0x200, "TAV_LIST_OPEN", "title=a0:s storage=d0"},
    {G::Tavsys, 0x201, "TAV_LIST_CLOSE", ""},
    {G::Tavsys, 0x202, "TAV_LIST_ADD_CHOICE", "label=a0:s choices=d1 count=d0"},
    {G::Tavsys, 0x204, "TAV_LIST_ADD_ACTION", "label=a0:s function=d0"},
    {G::Tavsys, 0x207, "TAV_LIST_FONT", "font=d0"},
    {G::Tavsys, 0x209, "TAV_LIST_SET_ATTRIBUTE", "item=d0 value=d1"},
    {G::Tavsys, 0x20A, "TAV_LIST_SET_CHOICE", "item=d0 index=d1"},
    {G::Tavsys, 0x20B, "TAV_LIST_CHOICE", "item=d0"},
    {G::Tavsys, 0x20E, "TAV_LIST_FIND", "label=a0"},
    {G::Tavsys, 0x214, "TAV_LIST_SET_SUBMENU", "item=d0 mark=d1"},
    {G::Tavsys, 0x219, "TAV_LIST_RUN", ""},
    {G::Tavsys, 0x301, "TAV_STR_UPPER_COPY", "to=a0 from=d0:s"},
    {G::Tavsys, 0x302, "TAV_STR_NCASECMP", "a=a0:s b=d1:s count=d0"},
    {G::Tavsys, 0x303, "TAV_STR_CAT", "to=a0:s from=d0:s"},
    {G::Tavsys, 0x304, "TAV_STR_CAT2", "to=a0:s from=d0:s from2=d1:s"},
    {G::Tavsys, 0x305, "TAV_STR_COPY", "to=a0 from=d0:s"},
    {G::Tavsys, 0x306, "TAV_STR_COPY_CAT", "to=a0 from=d0:s from2=d1:s"},
    {G::Tavsys, 0x307, "TAV_STR_COPY_CAT2", "to=a0 from=d0:s from2=d1:s"},
    {G::Tavsys, 0x308, "TAV_STR_COPY2", "to=a0 from=d0:s"},
    {G::Tavsys, 0x309, "TAV_STR_NCOPY", "to=a0 count=d0 from=d1:s"},
    {G::Tavsys, 0x30A, "TAV_STR_LENGTH", "string=a0:s"},
    {G::Bios, 0x117, "BIOS_GETBTN", ""},
    {G::Bios, 0x217, "BIOS_SENSBTN", ""},
    {G::Bios, 0xB18, "BIOS_ANSWER_B18", ""},
    {G::Bios, 0x11A, "BIOS_TMREAD", ""},
    {G::Bios, 0x31A, "BIOS_DTREAD", ""},
    {G::Bios, 0x11C, "BIOS_TMSET", tmset},
    {G::Bios, 0x21C, "BIOS_TMDEL", "timer=a0"},
    {G::Bios, 0x1011C, "BIOS_SYS_TMSET", tmset},
    {G::Bios, 0x1021C, "BIOS_SYS_TMDEL", "timer=a0"},
    {G::Bios, 0x21D, "BIOS_BUZZER", "note=d1 level_length=d2"},
    {G::Bios, 0x51D, "BIOS_ANSWER_51D", ""},
    {G::Bios, 0x81D, "BIOS_ANSWER_81D", ""},
    {G::Bios, 0xB1D, "BIOS_BUZZINIT", "volume=d1 tempo=d2"},
    {G::Bios, 0xE1D, "BIOS_MELODY", "notes=a0"},
    {G::Bios, 0x101D, "BIOS_ANSWER_101D", ""},
    {G::Bios, 0x111D, "BIOS_ANSWER_111D", ""},
    {G::Lcd, 0, "LCD_SCREEN", ""},
    {G::Lcd, 2, "LCD_CLS", ""},
    {G::Lcd, 7, "LCD_GETBUFSIZ", rect},
    {G::Lcd, 8, "LCD_REVERSE", rect},
    {G::Lcd, 9, "LCD_REVSTART", "region=h2"},
    {G::Lcd, 10, "LCD_REVSTOP", "region=h2"},
    {G::Lcd, 11, "LCD_REVEND", "region=h2"},
    {G::Lcd, 13, "LCD_BLINK", "x1=h2 y1=h4 x2=h6 y2=h8 attribute=b10"},
    {G::Lcd, 14, "LCD_BLSTOP", "region=h2"},
    {G::Lcd, 15, "LCD_BLSTART", "region=h2"},
    {G::Lcd, 16, "LCD_BLEND", "region=h2"},
    {G::Lcd, 17, "LCD_LCDFREEZE", ""},
    {G::Lcd, 20, "LCD_GV_KPUT", kput},
    {G::Lcd, 21, "LCD_GV_SPUT", "x=h2 y=h4 code=h6 mode=h8"},
    {G::Lcd, 22, "LCD_GV_APUT", "x=h2 y=h4 width=h6 height=h8"},
    {G::Lcd, 24, "LCD_GV_LINE", "x1=h2 y1=h4 x2=h6 y2=h8 mode=h10"},
    {G::Lcd, 25, "LCD_GV_SQUARE", "x1=h2 y1=h4 x2=h6 y2=h8 options=h10"},
    {G::Lcd, 26, "LCD_GV_CIRCLE", "x=h2 y=h4 rx=h6 ry=h8"},
    {G::Lcd, 27, "LCD_GV_PSET", "x=h2 y=h4"},
    {G::Lcd, 28, "LCD_GV_POINT", "x=h2 y=h4"},
    {G::Lcd, 29, "LCD_GV_GET", "x1=h2 y1=h4 x2=h6 y2=h8 buffer=w10"},
    {G::Lcd, 30, "LCD_GV_PUT", "x=h2 y=h4 image=w6"},
    {G::Lcd, 31, "LCD_GV_REVERSE", rect},
    {G::Lcd, 32, "LCD_GV_CLEAR", rect},
    {G::Lcd, 60, "LCD_GV_PLACE", "x=h2 y=h4"},
    {G::Lcd, 61, "LCD_GV_KPUT_ALT", kput},
    {G::Lcd, 62, "LCD_GV_SPUT_ALT", "x=h2 y=h4 code=h6 mode=h8"},
    {G::Lcd, 63, "LCD_GV_APUT_ALT", "x=h2 y=h4 width=h6 height=h8"},
    {G::Lcd, 65, "LCD_GV_LINE_ALT", "x1=h2 y1=h4 x2=h6 y2=h8 mode=h10"},
    {G::Lcd, 66, "LCD_GV_SQUARE_ALT", "x1=h2 y1=h4 x2=h6 y2=h8 options=h10"},
    {G::Lcd, 67, "LCD_GV_CIRCLE_ALT", "x=h2 y=h4 rx=h6 ry=h8"},
    {G::Lcd, 68, "LCD_GV_PSET_ALT", "x=h2 y=h4"},
    {G::Lcd, 69, "LCD_GV_POINT_ALT", "x=h2 y=h4"},
    {G::Lcd, 70, "LCD_GV_GET_ALT", "x1=h2 y1=h4 x2=h6 y2=h8 buffer=w10"},
    {G::Lcd, 71, "LCD_GV_PUT_ALT", "x=h2 y=h4 image=w6"},
    {G::Lcd, 73, "LCD_GV_REVERSE_ALT", rect},
    {G::Lcd, 74, "LCD_GV_CLEAR_ALT", rect},
    {G::Lcd, 161, "LCD_GV_KPUT2", kput},
    {G::Ravuz, 0x0E, "DOS_SELDRV", ""},
    {G::Ravuz, 0x19, "DOS_GETCDRVNO", ""},
    {G::Ravuz, 0x1A, "DOS_SETDTA", "dta=DSDX"},
    {G::Ravuz, 0x1B, "DOS_GETCDRIVE", ""},
    {G::Ravuz, 0x1C, "DOS_GETTDRIVE", ""},
    {G::Ravuz, 0x2A, "DOS_GETDATE", ""},
    {G::Ravuz, 0x2C, "DOS_GETTIME", ""},
    {G::Ravuz, 0x2F, "DOS_GETDTA", ""},
    {G::Ravuz, 0x36, "DOS_DFSPACE", "drive=DX"},
    {G::Ravuz, 0x39, "DOS_MKDIR", "path=DSSI:p"},
    {G::Ravuz, 0x3A, "DOS_RMDIR", "path=DSSI:p"},
    {G::Ravuz, 0x3B, "DOS_CHDIR", "path=DSDX:p"},
    {G::Ravuz, 0x3C, "DOS_CREATE", "path=DSDX:p"},
    {G::Ravuz, 0x3D, "DOS_OPEN", "path=DSDX:p mode=AL"},
    {G::Ravuz, 0x3E, "DOS_CLOSE", "handle=BX:h"},
    {G::Ravuz, 0x3F, "DOS_READ", "handle=BX:h count=CX buffer=DSDX"},
    {G::Ravuz, 0x40, "DOS_WRITE", "handle=BX:h count=CX data=DSDX"},
    {G::Ravuz, 0x41, "DOS_DELETE", "path=DSDX:p"},
    {G::Ravuz, 0x42, "DOS_SEEK", "handle=BX:h offset=CXDX origin=AL"},
    {G::Ravuz, 0x47, "DOS_GETCDIR", "buffer=DSSI"},
    {G::Ravuz, 0x4B, "DOS_EXEC", ""},
    {G::Ravuz, 0x4C, "DOS_EXIT", "code=AL"},
    {G::Ravuz, 0x4D, "DOS_GETRC", ""},
    {G::Ravuz, 0x4E, "DOS_FIND_FIRST", "pattern=DSDX:p attributes=CX"},
    {G::Ravuz, 0x4F, "DOS_FIND_NEXT", ""},
    {G::Ravuz, 0x56, "DOS_RENAME", "old=DSDX:p new=ESDI:p"},
    {G::Ravuz, 0x5A, "DOS_CRTMP", ""},
    {G::Ravuz, 0x5B, "DOS_CRNEW", "path=DSDX:p"},
    {G::Ravuz, 0x62, "DOS_GET_PSP", ""},
};

ServiceCalls::Call fromRow(const Row& r) {
    return {r.group, r.number, r.name, r.arguments};
}

} // namespace

ServiceCalls::Call ServiceCalls::identify(const Register& regs, unsigned long target,
                                          const Memory& memory) {
    Call call;
    // Below 0x400 the target itself tells the services apart, so no register is consulted: 0x30A
    // is TAV_STR_LENGTH.
    if (target < 0x400) {
        call.group = Group::Tavsys;
        call.number = static_cast<uint32_t>(target);
    } else {
        // Higher targets are told apart by the low byte of d0 alone; the upper bits play no part
        // in choosing the group.
        const uint32_t group = regs.d0 & 0xFF;
        const unsigned char* ram = memory.data();
        const uint32_t a0 = regs.a0;
        // The number is the second byte at a0, not the first: bytes 00 3D there give 0x3D,
        // DOS_OPEN.
        if (group == 0x14) {
            call.group = Group::Ravuz;
            call.number = a0 + 1 < Memory::size ? ram[a0 + 1] : 0;
        } else if (group == 0x16) {
            // Here both bytes count, low byte first: A1 00 gives 161, LCD_GV_KPUT2.
            call.group = Group::Lcd;
            call.number = a0 + 1 < Memory::size ? ram[a0] | (ram[a0 + 1] << 8) : 0;
        } else if ((group >= 0x17 && group <= 0x1A) || group == 0x1C || group == 0x1D) {
            // All of d0 is kept as the number, because the low byte only picks the group. 0x11C
            // and 0x1011C both end in 0x1C, yet they are BIOS_TMSET and BIOS_SYS_TMSET. 0x1B is
            // not among these groups and takes the last branch.
            call.group = Group::Bios;
            call.number = regs.d0;
        } else {
            // No group is recognized, so the one a new Call starts with stays, and the table is
            // not searched. The whole of d0 is kept for display.
            call.number = regs.d0;
            return call;
        }
    }
    for (const Row& r : rows) {
        if (r.group == call.group && r.number == call.number) {
            return fromRow(r);
        }
    }
    // Group and number are already filled in, so an unlisted call can still be compared and
    // labelled.
    return call;
}

// The match is exact, including case, and covers listed names only; text such as "tavsys 0x108",
// which label() makes for an unlisted call, is not found.
std::optional<ServiceCalls::Call> ServiceCalls::byName(std::string_view name) {
    for (const Row& r : rows) {
        if (name == r.name) {
            return fromRow(r);
        }
    }
    return std::nullopt;
}

const char* ServiceCalls::groupName(Group group) {
    // There is no default case, so compilers that warn about unhandled enumerators will point out
    // a newly added group.
    switch (group) {
    case Group::Tavsys:
        return "tavsys";
    case Group::Bios:
        return "bios";
    case Group::Lcd:
        return "lcd";
    case Group::Ravuz:
        return "ravuz";
    case Group::Unknown:
        break;
    }
    // Reached for Unknown, and for a value outside the enumeration.
    return "rom";
}

std::optional<ServiceCalls::Group> ServiceCalls::groupByName(std::string_view name) {
    // Compares against groupName(), so the spellings are kept in one place and "rom" leads back to
    // Unknown. A new group has to be added to this list too, or its name is not found.
    for (Group g : {Group::Tavsys, Group::Bios, Group::Lcd, Group::Ravuz, Group::Unknown}) {
        if (name == groupName(g)) {
            return g;
        }
    }
    return std::nullopt;
}

std::string ServiceCalls::label(const Call& call) {
    if (call.name != nullptr) {
        return call.name;
    }
    // The longest text, "tavsys 0xffffffff", takes 17 characters and fits easily. Numbers are
    // printed in hexadecimal for every group, so the unlisted Lcd call 12 reads "lcd 0xc" although
    // the table counts in decimal.
    char text[48];
    std::snprintf(text, sizeof text, "%s 0x%x", groupName(call.group),
                  static_cast<unsigned>(call.number));
    return text;
}
