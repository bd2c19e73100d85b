#pragma once

// Stand-ins for the host display in tests: a font with fixed, code-dependent glyphs and a host
// window that records what was asked of it.

#include "lcd/cmlcdfunc.h"
#include "lcd/lcdmachine.h"
#include "lcd/sdlcd.h"
#include "main/devicestate.h"

#include <memory>

#include <string>
#include <vector>

// Glyph of byte c in a cell of w x h: the last column is blank; in the others, row i has ink
// when bit (i % 8) of c is set. Two-byte characters (lead 0x81-0x9F, 0xE0-0xFC) take two cells,
// one per byte. Anti-aliased: ink 255, blank 0, and the blank column of each cell 64.
class FakeFont : public SDLcdFont {
public:
    FakeFont(int cellWidth, int cellHeight, int spacing, bool antiAliased)
        : cellWidth(cellWidth), cellHeight(cellHeight), spacing(spacing), antiAliased(antiAliased) {
    }

    unsigned char** drawString(const char* text, int* width) override {
        std::vector<std::pair<int, unsigned char>> cells; // (x, byte)
        int x = 0;
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
            const bool lead = (*p >= 0x81 && *p <= 0x9F) || (*p >= 0xE0 && *p <= 0xFC);
            if (lead && p[1]) {
                cells.emplace_back(x, p[0]);
                cells.emplace_back(x + cellWidth, p[1]);
                x += 2 * cellWidth + spacing;
                ++p;
            } else if (lead) {
                break;
            } else {
                cells.emplace_back(x, p[0]);
                x += cellWidth + spacing;
            }
        }
        *width = x;
        const unsigned char blank = antiAliased ? 0 : 255;
        rows.assign(cellHeight, std::vector<unsigned char>(x > 0 ? x : 1, blank));
        for (auto [cx, c] : cells) {
            for (int i = 0; i < cellHeight; ++i) {
                for (int j = 0; j < cellWidth && cx + j < x; ++j) {
                    const bool ink = j < cellWidth - 1 && ((c >> (i % 8)) & 1);
                    unsigned char& out = rows[i][cx + j];
                    if (antiAliased) {
                        out = ink ? 255 : (j == cellWidth - 1 ? 64 : 0);
                    } else {
                        out = ink ? 0 : 255;
                    }
                }
            }
        }
        pointers.clear();
        for (auto& row : rows) {
            pointers.push_back(row.data());
        }
        return pointers.data();
    }

    void freeBuffer(unsigned char** returned) override {
        if (returned == pointers.data()) {
            ++freed;
        }
    }

    int freed = 0;

private:
    int cellWidth, cellHeight, spacing;
    bool antiAliased;
    std::vector<std::vector<unsigned char>> rows;
    std::vector<unsigned char*> pointers;
};

struct FontRequest {
    int cellWidth, cellHeight, fontFlag, spacing;
    bool charsetFlag, antiAliased;
};

class FakeLcd : public SDLcd {
public:
    FakeLcd() : SDLcd(nullptr) {}

    bool hasFontAa() override { return aaFonts; }
    void updateWindow() override { ++updates; }
    std::unique_ptr<SDLcdFont> createSDLcdFont(int cw, int ch, int flag, int spacing,
                                               bool charset) override {
        requests.push_back({cw, ch, flag, spacing, charset, false});
        return noFonts ? nullptr : std::make_unique<FakeFont>(cw, ch, spacing, false);
    }
    std::unique_ptr<SDLcdFont> createSDLcdFontAa(int cw, int ch, int flag, int spacing,
                                                 bool charset) override {
        requests.push_back({cw, ch, flag, spacing, charset, true});
        return noFonts ? nullptr : std::make_unique<FakeFont>(cw, ch, spacing, true);
    }

    bool aaFonts = false;
    bool noFonts = false;
    int updates = 0;
    std::vector<FontRequest> requests;
};

// A machine of its own device state (RAM, settings): tests side by side share nothing.
class FakeMachine : public LcdMachine {
public:
    SDLcd* getSDLcd() const override { return sdlcd; }
    CMLcd* getCMLcd() const override { return cmlcd; }
    TavAddress* getSystemAddress() const override { return systemAddress; }
    const Option& getOption() const override { return device->getOption(); }

    Option& options() { return device->getOption(); }
    Memory& ram() { return device->getMemory(); }

    std::unique_ptr<DeviceState> device = std::make_unique<DeviceState>();
    SDLcd* sdlcd = nullptr;
    CMLcd* cmlcd = nullptr;
    TavAddress* systemAddress = device->getSystemAddress();
};

// The 102 x 64 dots from (x0, y0) as 64 lines of '#' (on) and '.' (off).
inline std::string dumpDots(const CMLcdFunc& func, int x0 = 0, int y0 = 0, int w = 102,
                            int h = 64) {
    std::string out;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            out += func.getPoint(x0 + x, y0 + y) ? '#' : '.';
        }
        out += '\n';
    }
    return out;
}

// Compares a dump with tests/lcd/golden/<name>.txt. With VELMO_REGOLD set the file is rewritten
// instead (then look at the diff before committing).
std::string goldenCheck(const std::string& name, const std::string& dump);
