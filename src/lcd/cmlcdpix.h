#pragma once

#include <vector>

class BlRvTable;
class Serializer;

// Which part of the virtual screen a frame update refreshes.
enum UpdateRegion {
    UpdateAll = 0,  // the whole virtual screen
    UpdatePart = 1, // the visible 102 x 64 window
};

// The display's content: the dot plane (what the device sees) and the shown plane (the levels the
// host shows, window-relative, e x e real pixels per dot).
class CMLcdPix {
public:
    static constexpr int screenWidth = 320;
    static constexpr int screenHeight = 240;
    static constexpr int windowWidth = 102;
    static constexpr int windowHeight = 64;

    explicit CMLcdPix(int expansion);
    virtual ~CMLcdPix();
    CMLcdPix(const CMLcdPix&) = delete;
    CMLcdPix& operator=(const CMLcdPix&) = delete;

    virtual void pset(int x, int y, int color);
    virtual void psetReal(int rx, int ry, int level) = 0;
    virtual int pgetReal(int rx, int ry) const = 0;
    // The real pixels [rx0, rx1) x [ry0, ry1), clipped to the plane, as psetReal would leave
    // them pixel by pixel in rows: all at level; each at 255 minus its level.
    virtual void fillReal(long rx0, long ry0, long rx1, long ry1, int level);
    virtual void invertReal(long rx0, long ry0, long rx1, long ry1);
    // One after-image step of the region at window origin (x, y); regions decides how each
    // dot is shown (blinking, reversed). True when a shown level changed.
    virtual bool updatePixel(int x, int y, UpdateRegion region, const BlRvTable& regions) = 0;

    int pget(int x, int y) const;

    int getExpansion() const { return expansion; }
    int getRealWidth102() const { return windowWidth * expansion; }
    int getRealWidth320() const { return realWidth; }
    int getRealHeight64() const { return windowHeight * expansion; }
    int getRealHeight240() const { return realHeight; }

    int convertFromReal(int r) const { return fromRealTable[r]; }
    int convertToReal(int d) const { return toRealTable[d]; }

    // Address of the shown level at row y, column x; a row runs on for realWidth bytes.
    unsigned char* getPixelArray(int x, int y) { return &shownPlane[y * realWidth + x]; }
    const unsigned char* getPixelArray(int x, int y) const {
        return &shownPlane[y * realWidth + x];
    }

    // Takes over another store's content, resampling between the two expansions.
    void setPreviousPix(const CMLcdPix* previous);

    // Saves or loads the dot plane and the shown levels (at this expansion).
    virtual void serialize(Serializer& s);

protected:
    struct RealRect {
        int x0, y0, x1, y1;
        bool empty() const { return x0 >= x1 || y0 >= y1; }
    };
    RealRect clipReal(long rx0, long ry0, long rx1, long ry1) const;

    static bool isOnScreen(int x, int y) {
        return static_cast<unsigned>(x) < screenWidth && static_cast<unsigned>(y) < screenHeight;
    }

    int expansion;
    int realWidth;
    int realHeight;
    std::vector<unsigned char> dotPlane;
    std::vector<unsigned char> shownPlane;
    std::vector<int> fromRealTable;
    std::vector<int> toRealTable;
};
