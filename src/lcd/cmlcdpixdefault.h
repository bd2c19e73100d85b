#pragma once

#include "lcd/cmlcdpix.h"

#include <vector>

// The pixel store with drawn levels and the after-image: at every frame update each shown level
// moves 1/aiValue of the way towards its goal.
class CMLcdPixDefault : public CMLcdPix {
public:
    CMLcdPixDefault(int expansion, int aiValue);
    ~CMLcdPixDefault() override;

    void pset(int x, int y, int color) override;
    void psetReal(int rx, int ry, int level) override;
    int pgetReal(int rx, int ry) const override;
    void updatePixel(int x, int y, UpdateRegion region, const BlRvTable& regions) override;

    int getAiValue() const { return aiValue; }

protected:
    // One step over the region: each shown level s becomes table[s * 256 + goal], the goal
    // being the drawn level, 0 or its inverse by the dot's status. Pixels outside the planes
    // (an origin from device memory may put them there) have the goal 0. A null table jumps
    // straight to the goal.
    void stepRegion(int x, int y, UpdateRegion region, const BlRvTable& regions,
                    const unsigned char* table);

    std::vector<unsigned char> targetPlane;
    int aiValue;
    std::vector<unsigned char> afterImageTable;
};
