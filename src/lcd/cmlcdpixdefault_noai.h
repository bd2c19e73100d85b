#pragma once

#include "lcd/cmlcdpixdefault.h"

// The pixel store without after-image: every frame update shows the drawn levels at once.
class CMLcdPixDefault_Noai : public CMLcdPixDefault {
public:
    explicit CMLcdPixDefault_Noai(int expansion);

    bool updatePixel(int x, int y, UpdateRegion region, const BlRvTable& regions) override;
};
