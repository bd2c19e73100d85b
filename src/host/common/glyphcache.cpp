/*
 * Looks up rendered glyphs by key and, when full, drops them all at once instead of tracking their
 * age.
 */
#include "host/common/glyphcache.h"

#include <utility>

const GlyphCache::Glyph* GlyphCache::find(const Key& key) const {
    const auto it = glyphs.find(key);
    return it == glyphs.end() ? nullptr : &it->second;
}

const GlyphCache::Glyph& GlyphCache::store(const Key& key, Glyph glyph) {
    if (glyphs.size() >= capacity) {
        // Invalidates every pointer and reference handed out before.
        glyphs.clear();
    }
    return glyphs.insert_or_assign(key, std::move(glyph)).first->second;
}
