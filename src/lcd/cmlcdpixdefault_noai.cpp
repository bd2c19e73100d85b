#include "lcd/cmlcdpixdefault_noai.h"

#include <array>

namespace {

// The step that jumps straight to the goal.
const std::array<unsigned char, 256 * 256>& copyTable() {
    static const std::array<unsigned char, 256 * 256> table = [] {
        std::array<unsigned char, 256 * 256> t{};
        for (int s = 0; s < 256; ++s) {
            for (int goal = 0; goal < 256; ++goal) {
                t[s * 256 + goal] = static_cast<unsigned char>(goal);
            }
        }
        return t;
    }();
    return table;
}

} // namespace

CMLcdPixDefault_Noai::CMLcdPixDefault_Noai(int expansion) : CMLcdPixDefault(expansion, 0) {}

void CMLcdPixDefault_Noai::updatePixel(int x, int y, UpdateRegion region) {
    stepRegion(x, y, region, copyTable().data());
}
