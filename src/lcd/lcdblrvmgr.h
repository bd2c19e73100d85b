#pragma once

#include "lcd/lcdblrv.h"

#include <cstdint>
#include <map>
#include <memory>

class BlRvTable;
class Serializer;

// Numbers and owns up to 16 regions and enters their dots in the display's region table, each
// region under its own slot (firstSlot + its number).
class LcdBlRvMgr {
public:
    static constexpr int maxRegions = 16;
    static constexpr int noFreeNumber = 0xFFFF;

    LcdBlRvMgr(BlRvTable& table, int firstSlot);
    virtual ~LcdBlRvMgr();
    LcdBlRvMgr(const LcdBlRvMgr&) = delete;
    LcdBlRvMgr& operator=(const LcdBlRvMgr&) = delete;

    // Enters the region under the smallest free number; 0xFFFF (region discarded) when full.
    int add(std::unique_ptr<LcdBlRv> region);
    int findFreeNo() const;
    // 0, or -1 when no region has the number.
    int setState(int number, int state);
    int start(int number) { return setState(number, 0); }
    int stop(int number) { return setState(number, 1); }
    int del(int number);
    // Advances every region in number order; a stopped region is shown as drawn.
    void proceed();
    void closeAll();

    const LcdBlRv* getRegion(int number) const;

    // Saves or loads the regions by number. The table is the display's, saved apart.
    void serialize(Serializer& s);

protected:
    // A region of this manager's kind, to be loaded.
    virtual std::unique_ptr<LcdBlRv> makeRegion() const = 0;

private:
    uint8_t slotOf(int number) const { return static_cast<uint8_t>(firstSlot + number); }
    // Gives the region's dots to slot (BlRvTable::asDrawn: back to as drawn).
    void updatePixelStatus(const LcdBlRv* region, uint8_t slot);

    BlRvTable& table;
    int firstSlot;
    std::map<int, std::unique_ptr<LcdBlRv>> regions;
};
