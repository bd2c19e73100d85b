/*
 * Classifies Shift-JIS bytes and builds on that test a character stepper, a case folder and a
 * converter to EUC-JP. The loops advance by what checkChar returns, so the trail byte of a
 * double-byte character is not mistaken for an ASCII letter or a character of its own. No state is
 * kept between calls.
 */
#include "directory/cessjis.h"

bool CesSjis::isShiftJis1(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

bool CesSjis::isShiftJis2(unsigned char c) {
    return c >= 0x40 && c <= 0xFC && c != 0x7F;
}

int CesSjis::checkChar(const char* p) {
    const auto c1 = static_cast<unsigned char>(p[0]);
    if (!isShiftJis1(c1)) {
        return 1;
    }
    // The terminator is not a trail byte, so p[1] is only read when p[0] is not the terminator.
    return isShiftJis2(static_cast<unsigned char>(p[1])) ? 2 : 1;
}

int CesSjis::checkChar(const char* p, unsigned short* code) {
    const int n = checkChar(p);
    const auto c1 = static_cast<unsigned char>(p[0]);
    if (n == 2) {
        *code = static_cast<unsigned short>(c1 << 8 | static_cast<unsigned char>(p[1]));
    } else {
        *code = c1;
    }
    return n;
}

bool CesSjis::endsInLoneLeadByte(const std::string& name) {
    const char* p = name.c_str();
    const char* end = p + name.size();
    bool lone = false;
    while (p < end) {
        const int n = checkChar(p);
        // Overwritten at each step, so the result speaks for the last character alone: the bytes
        // 0x61 0x83 give true, an empty name false.
        lone = n == 1 && isShiftJis1(static_cast<unsigned char>(*p));
        p += n;
    }
    return lone;
}

void CesSjis::foldCase(std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const int n = checkChar(text.c_str() + i);
        if (n == 1 && text[i] >= 'A' && text[i] <= 'Z') {
            text[i] = static_cast<char>(text[i] - 'A' + 'a');
        }
        i += static_cast<std::size_t>(n);
    }
}

int CesSjis::convToEuc(const char* sjis, std::string& euc) {
    euc.clear();
    const char* p = sjis;
    while (*p != '\0') {
        unsigned short code = 0;
        const int n = checkChar(p, &code);
        if (n == 1) {
            const auto c = static_cast<unsigned char>(*p);
            // Half-width katakana take two bytes in EUC-JP, the prefix 0x8E and then the unchanged
            // byte.
            if (c >= 0xA1 && c <= 0xDF) {
                euc.push_back(static_cast<char>(0x8E));
            }
            euc.push_back(static_cast<char>(c));
        } else {
            const int s1 = code >> 8;
            const int s2 = code & 0xFF;
            int e1 = 0;
            if (s1 <= 0x9F) {
                // One lead byte covers two EUC rows, and a trail byte above 0x9E selects the
                // second. For 0x82 0xA0, e1 is 0x104 - 0xE0 = 0x24 and e2 is 0xA0 - 0x7E = 0x22,
                // which the high bits turn into 0xA4 0xA2.
                e1 = s2 <= 0x9E ? 2 * s1 - 0xE1 : 2 * s1 - 0xE0;
            } else {
                e1 = s2 <= 0x9E ? 2 * s1 - 0x161 : 2 * s1 - 0x160;
            }
            int e2 = 0;
            // Trail bytes skip 0x7F, so the offset grows by one beyond it: 0x7E gives 0x5F and
            // 0x80 gives 0x60.
            if (s2 <= 0x7E) {
                e2 = s2 - 0x1F;
            } else if (s2 <= 0x9E) {
                e2 = s2 - 0x20;
            } else {
                e2 = s2 - 0x7E;
            }
            euc.push_back(static_cast<char>((e1 & 0xFF) | 0x80));
            euc.push_back(static_cast<char>((e2 & 0xFF) | 0x80));
        }
        p += n;
    }
    return 0;
}
