/*
 * Drives the display: blinking and reversed regions share one blrvTable, and the renderer in
 * cmlcdfunc is given that table whenever it updates the pixels. updatePixel() does one step of
 * this. The renderer is built for one expansion, so setting or loading an expansion replaces it.
 */
#include "lcd/cmlcd.h"

#include "base/serializer.h"

#include "lcd/blinkmgr.h"
#include "lcd/cmlcdfuncaa.h"
#include "lcd/cmlcdfuncdefault.h"
#include "lcd/lcdmachine.h"
#include "lcd/reversemgr.h"
#include "log/log.h"
#include "memory/tavaddress.h"
#include "option/option.h"

// The initializers of expansion and cmlcdfunc call methods that read taviko, and cmlcdfunc also
// needs expansion, so the members must be declared in that order.
CMLcd::CMLcd(LcdMachine* taviko)
    : taviko(taviko), expansion(checkedExpansion(taviko->getOption().get_expansion())),
      blinkMgr(std::make_unique<BlinkMgr>(blrvTable)),
      reverseMgr(std::make_unique<ReverseMgr>(blrvTable)), cmlcdfunc(createCMLcdFunc(expansion)) {}

CMLcd::~CMLcd() {
    blinkMgr.reset();
    reverseMgr.reset();
    cmlcdfunc.reset();
}

Log& CMLcd::getLog() const {
    return taviko->getLog();
}

// Clamps to the nearer end, so 0 becomes 1, and logs a warning.
int CMLcd::checkedExpansion(int expansion) const {
    if (expansion >= 1 && expansion <= maxExpansion) {
        return expansion;
    }
    const int used = expansion < 1 ? 1 : maxExpansion;
    getLog().output(Log::LogLevel::Warning,
                    "\nWarning. Common.LCD.Expansion = %d is out of 1..%d; using %d.\n", expansion,
                    maxExpansion, used);
    return used;
}

std::unique_ptr<CMLcdFunc> CMLcd::createCMLcdFunc(int expansion) {
    const Option& option = taviko->getOption();
    int aiValue = option.get_ai_value();
    if (aiValue < 1) {
        // The time divides every after-image step.
        getLog().output(Log::LogLevel::Warning,
                        "\nWarning. Common.LCD.AfterImageTime = %d is below 1; using %d.\n",
                        aiValue, defaultAiValue);
        aiValue = defaultAiValue;
    }
    const bool afterImage = option.get_after_image();
    if (option.get_anti_alias()) {
        return std::make_unique<CMLcdFuncAa>(taviko, expansion, afterImage, aiValue);
    }
    return std::make_unique<CMLcdFuncDefault>(taviko, expansion, afterImage, aiValue);
}

int CMLcd::getWindowX() const {
    const TavAddress* map = taviko->getSystemAddress();
    // Without a system address map the window sits at the origin.
    return map ? map->memory->read16_s(windowXAddress) : 0;
}

int CMLcd::getWindowY() const {
    const TavAddress* map = taviko->getSystemAddress();
    return map ? map->memory->read16_s(windowYAddress) : 0;
}

bool CMLcd::updatePixel() {
    // The blink step comes first so that the renderer gets this step's states in the table.
    blinkMgr->proceed();
    const bool changed =
        updateRegion == UpdatePart
            ? cmlcdfunc->updatePixel(getWindowX(), getWindowY(), UpdatePart, blrvTable)
            : cmlcdfunc->updatePixel(0, 0, UpdateAll, blrvTable);
    if (changed) {
        ++shownVersion;
    }
    return changed;
}

void CMLcd::setExpansion(int newExpansion) {
    expansion = checkedExpansion(newExpansion);
    std::unique_ptr<CMLcdFunc> fresh = createCMLcdFunc(expansion);
    // The old renderer must still exist here, since its pixels are handed to the new one.
    fresh->getCMLcdPix()->setPreviousPix(cmlcdfunc->getCMLcdPix());
    cmlcdfunc = std::move(fresh);
}

void CMLcd::serialize(Serializer& s) {
    int32_t e = expansion;
    s.integer(e);
    int32_t region = updateRegion;
    s.integer(region);
    if (s.isLoading()) {
        // Unlike a configured expansion, a saved one out of range is refused, not clamped.
        if (e < 1 || e > maxExpansion || (region != UpdateAll && region != UpdatePart)) {
            throw StateException("a display expansion or update region that is none");
        }
        expansion = e;
        updateRegion = static_cast<UpdateRegion>(region);
        // The renderer has to match the loaded expansion before its pixels are read below.
        cmlcdfunc = createCMLcdFunc(expansion);
    }
    cmlcdfunc->getCMLcdPix()->serialize(s);
    blinkMgr->serialize(s);
    reverseMgr->serialize(s);
    blrvTable.serialize(s);
    if (s.isLoading()) {
        ++shownVersion; // the window paints what was loaded
    }
}
