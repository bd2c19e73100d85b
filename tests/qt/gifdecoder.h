/*
 * Decodes a whole GIF file in one call and returns everything by value, so callers can go on
 * comparing after giflib's handle is closed. Failure is carried in error instead of being thrown:
 * when it is not empty the sizes and frames keep their defaults, so callers look at it first.
 */
#pragma once

// Reads an animated GIF back with giflib: each frame as a viewer shows it (drawn over the
// frames before), its levels (the colour's index) and its delay.

#include <gif_lib.h>

#include <string>
#include <vector>

struct DecodedGif {
    struct Frame {
        std::vector<unsigned char> levels; // whole picture, row-major
        int delay = 0;                     // hundredths of a second
    };
    int width = 0;
    int height = 0;
    bool greyPalette = true; // index i is the grey 255 - i
    bool loops = false;      // the NETSCAPE2.0 extension is there
    std::vector<Frame> frames;
    std::string error;

    int total() const {
        int t = 0;
        for (const Frame& f : frames) {
            t += f.delay;
        }
        return t;
    }

    static DecodedGif read(const std::string& path) {
        DecodedGif d;
        int code = 0;
        GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
        if (gif == nullptr) {
            d.error = GifErrorString(code);
            return d;
        }
        if (DGifSlurp(gif) != GIF_OK) {
            d.error = GifErrorString(gif->Error);
            DGifCloseFile(gif, &code);
            return d;
        }
        d.width = gif->SWidth;
        d.height = gif->SHeight;
        const ColorMapObject* map = gif->SColorMap;
        d.greyPalette = map != nullptr && map->ColorCount == 256;
        // The loop ends at the first entry that is off: index 0 has to be 255, 255, 255 and index
        // 255 has to be 0, 0, 0. A missing map, or one without 256 entries, clears the flag before
        // any entry is read.
        for (int i = 0; d.greyPalette && i < 256; ++i) {
            const GifColorType& c = map->Colors[i];
            d.greyPalette = c.Red == 255 - i && c.Green == 255 - i && c.Blue == 255 - i;
        }
        // One canvas is kept across the frames, so a frame that covers only part of the picture
        // leaves the older dots around it. At width 102, a frame at Left 10, Top 2 puts its first
        // dot at 2 * 102 + 10 = 214.
        std::vector<unsigned char> canvas(static_cast<size_t>(d.width * d.height), 0);
        for (int i = 0; i < gif->ImageCount; ++i) {
            const SavedImage& image = gif->SavedImages[i];
            for (int e = 0; e < image.ExtensionBlockCount; ++e) {
                const ExtensionBlock& b = image.ExtensionBlocks[e];
                // The length is tested first because Bytes has no terminator: the string is built
                // from exactly 11 bytes.
                if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
                    std::string(reinterpret_cast<const char*>(b.Bytes), 11) == "NETSCAPE2.0") {
                    d.loops = true;
                }
            }
            const GifImageDesc& at = image.ImageDesc;
            for (int y = 0; y < at.Height; ++y) {
                for (int x = 0; x < at.Width; ++x) {
                    canvas[static_cast<size_t>((at.Top + y) * d.width + at.Left + x)] =
                        image.RasterBits[y * at.Width + x];
                }
            }
            // The result of the call is not looked at: a frame without a graphics control
            // extension simply gets delay 0.
            GraphicsControlBlock gcb{};
            DGifSavedExtensionToGCB(gif, i, &gcb);
            d.frames.push_back({canvas, gcb.DelayTime});
        }
        DGifCloseFile(gif, &code);
        return d;
    }
};
