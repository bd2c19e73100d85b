#pragma once

class Serializer;

// How the dots of a region are shown.
enum BlinkReversePixelValue {
    PixelOff = 0,    // off, whatever was drawn
    PixelOn = 1,     // as drawn
    PixelInvert = 2, // inverted
};

// A rectangle of the display shown blinking or reversed without being redrawn.
class LcdBlRv {
public:
    LcdBlRv(int x1, int y1, int x2, int y2);
    virtual ~LcdBlRv() = default;
    LcdBlRv(const LcdBlRv&) = delete;
    LcdBlRv& operator=(const LcdBlRv&) = delete;

    // Advances the region by one frame.
    virtual int proceed() = 0;

    int getX() const { return x; }
    int getY() const { return y; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    int getState() const { return state; }
    void setState(int value) { state = value; }
    BlinkReversePixelValue getPixelState() const { return pixelState; }

    void invert() { pixelState = PixelInvert; }
    void off() { pixelState = PixelOff; }
    void pixel_on() { pixelState = PixelOn; }

    // Saves or loads the rectangle, the run state and how the dots are shown.
    virtual void serialize(Serializer& s);

protected:
    int x;
    int y;
    int width;
    int height;
    int state = 0; // 0 running, 1 stopped
    BlinkReversePixelValue pixelState = PixelOn;
};
