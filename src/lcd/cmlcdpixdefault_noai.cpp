/*
 * Hands aiValue 0 to the base, so no table is built, and steps with a null table.
 */
#include "lcd/cmlcdpixdefault_noai.h"

CMLcdPixDefault_Noai::CMLcdPixDefault_Noai(int expansion) : CMLcdPixDefault(expansion, 0) {}

bool CMLcdPixDefault_Noai::updatePixel(int x, int y, UpdateRegion region,
                                       const BlRvTable& regions) {
    return stepUnlessSettled(x, y, region, regions, nullptr);
}
