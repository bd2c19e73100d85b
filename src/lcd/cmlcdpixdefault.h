#pragma once

#include "lcd/cmlcdpix.h"

#include <cstdint>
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
    void fillReal(long rx0, long ry0, long rx1, long ry1, int level) override;
    void invertReal(long rx0, long ry0, long rx1, long ry1) override;
    bool updatePixel(int x, int y, UpdateRegion region, const BlRvTable& regions) override;

    int getAiValue() const { return aiValue; }

    // Adds the levels the after-image moves towards.
    void serialize(Serializer& s) override;

protected:
    // One step over the region: each shown level s becomes table[s * 256 + goal], the goal
    // being the drawn level, 0 or its inverse by the dot's status. Pixels outside the planes
    // (an origin from device memory may put them there) have the goal 0. A null table jumps
    // straight to the goal. True when a shown level changed.
    bool stepRegion(int x, int y, UpdateRegion region, const BlRvTable& regions,
                    const unsigned char* table);
    // stepRegion, skipped when the last step changed nothing and nothing it reads has changed
    // since: a step is a function of those, so it would change nothing again.
    bool stepUnlessSettled(int x, int y, UpdateRegion region, const BlRvTable& regions,
                           const unsigned char* table);

    std::vector<unsigned char> targetPlane;
    int aiValue;
    std::vector<unsigned char> afterImageTable;

private:
    // Each dot of the rectangle as psetReal leaves it: from the last pixel of its block that
    // lies inside.
    void dotsFromLastPixels(const RealRect& r);

    struct StepInputs {
        int x = 0;
        int y = 0;
        UpdateRegion region = UpdatePart;
        const BlRvTable* regions = nullptr;
        uint64_t regionsVersion = 0;
        uint64_t targetVersion = 0;
        bool operator==(const StepInputs&) const = default;
    };
    uint64_t targetVersion = 0; // counts writes to targetPlane
    bool settled = false;
    StepInputs lastStep;
};
