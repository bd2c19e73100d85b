#pragma once

#include "lcd/blrvtable.h"
#include "lcd/cmlcdfunc.h"

#include <cstdint>
#include <memory>

class BlinkMgr;
class LcdMachine;
class Log;
class Serializer;
class ReverseMgr;

// The machine's display: owns the drawing functions (and through them the pixel store) and
// the blink and reverse managers, and performs the display's part of every frame update.
class CMLcd {
public:
    // Device words holding the window origin (signed 16-bit dots).
    static constexpr unsigned long windowXAddress = 0x1001D6;
    static constexpr unsigned long windowYAddress = 0x1001D8;
    // Expansions outside this range come from a broken configuration.
    static constexpr int maxExpansion = 8;
    static constexpr int defaultAiValue = 8;

    // taviko is required: the display reads its settings and the window origin through it.
    explicit CMLcd(LcdMachine* taviko);
    ~CMLcd();
    CMLcd(const CMLcd&) = delete;
    CMLcd& operator=(const CMLcd&) = delete;

    CMLcdFunc* getCMLcdFunc() const { return cmlcdfunc.get(); }
    // The machine's log.
    Log& getLog() const;
    // A drawing-function object of the configured variant for the expansion.
    std::unique_ptr<CMLcdFunc> createCMLcdFunc(int expansion);

    // Advances blinking, then runs one after-image step over the window (or the whole screen).
    // True when a shown level changed.
    bool updatePixel();
    // Counts the frame updates that changed a shown level: a window need not repaint while it
    // stays the same.
    uint64_t getShownVersion() const { return shownVersion; }
    void updateAllPixel() { updateRegion = UpdateAll; }
    void updatePartPixel() { updateRegion = UpdatePart; }

    int getExpansion() const { return expansion; }
    // Replaces the drawing functions by ones of the new expansion, taking the content over.
    void setExpansion(int expansion);

    int getRealWidth102() const { return 102 * expansion; }
    int getRealWidth320() const { return 320 * expansion; }
    int getRealHeight64() const { return 64 * expansion; }
    int getRealHeight240() const { return 240 * expansion; }

    // Which region decides how each dot is shown, for both managers.
    const BlRvTable& getBlRvTable() const { return blrvTable; }
    BlinkMgr* getBlinkMgr() const { return blinkMgr.get(); }
    ReverseMgr* getReverseMgr() const { return reverseMgr.get(); }

    // Saves or loads the expansion, the planes, the regions and the table. Loading makes the
    // drawing functions again from the machine's settings, which are loaded first.
    void serialize(Serializer& s);

    // The window origin as the device program left it.
    int getWindowX() const;
    int getWindowY() const;

private:
    int checkedExpansion(int expansion) const;

    LcdMachine* taviko;
    int expansion;
    UpdateRegion updateRegion = UpdatePart;
    uint64_t shownVersion = 0;
    BlRvTable blrvTable;
    std::unique_ptr<BlinkMgr> blinkMgr;
    std::unique_ptr<ReverseMgr> reverseMgr;
    std::unique_ptr<CMLcdFunc> cmlcdfunc;
};
