#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

// Glyphs as FreeType rendered them, so that text drawn every frame does not size the faces and
// run their hinting again. Bounded: a program that keeps choosing new cell sizes empties it.
class GlyphCache {
public:
    enum class Kind : uint8_t { Bitmap, Outline };
    struct Key {
        Kind kind;
        int cellWidth;
        int cellHeight;
        uint16_t code; // the Shift_JIS bytes, first << 8 | second (second 0 for one byte)
        bool operator==(const Key&) const = default;
    };
    // Levels 0..255 in rows of width, placed at (x + left, baseline - top) of its cell.
    struct Glyph {
        bool present = false; // false: the fonts have nothing to draw for the character
        int left = 0;
        int top = 0;
        int width = 0;
        int rows = 0;
        int baseline = 0;
        std::vector<unsigned char> levels;
    };

    static constexpr std::size_t capacity = 8192;

    const Glyph* find(const Key& key) const;
    const Glyph& store(const Key& key, Glyph glyph);

private:
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return (static_cast<std::size_t>(k.kind) << 60) ^
                   (static_cast<std::size_t>(static_cast<unsigned>(k.cellWidth)) << 36) ^
                   (static_cast<std::size_t>(static_cast<unsigned>(k.cellHeight)) << 16) ^ k.code;
        }
    };
    std::unordered_map<Key, Glyph, KeyHash> glyphs;
};
