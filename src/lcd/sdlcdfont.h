#pragma once

// A host font that renders one Shift_JIS string into rows of bytes. Created for a single text
// call and destroyed after it.
class SDLcdFont {
public:
    virtual ~SDLcdFont() = default;

    // Renders the NUL-terminated Shift_JIS text into cell-height rows and stores the number of
    // bytes per row through width. Two-level fonts: byte 0 is ink, any other byte background.
    // Anti-aliased fonts: each byte is the ink level 0 (none) .. 255 (full). Null when nothing
    // can be rendered. The rows stay valid until freeBuffer.
    virtual unsigned char** drawString(const char* text, int* width) = 0;
    // Releases rows returned by drawString.
    virtual void freeBuffer(unsigned char** rows) = 0;

protected:
    SDLcdFont() = default;
    SDLcdFont(const SDLcdFont&) = delete;
    SDLcdFont& operator=(const SDLcdFont&) = delete;
};
