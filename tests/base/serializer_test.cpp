/*
 * Checks the state format from both sides: what is saved has an exact byte layout and loads back
 * equal, and damaged data is refused with a stated reason. Most tests save a known value, then
 * load the bytes whole, cut short or with one byte changed. Sample and its helpers serve the
 * section tests, while sparseSample serves those of the block map.
 */
#include "base/serializer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

enum class Mode : uint8_t { Off = 0, On = 7 };

// A component with one field of each kind, saved and loaded by one function.
struct Sample {
    uint8_t byte = 0;
    int16_t negative = 0;
    uint32_t word = 0;
    uint64_t wide = 0;
    bool flag = false;
    Mode mode = Mode::Off;
    std::array<uint16_t, 3> table{};
    std::string name;
    // Sized before loading, because bytes is told the count by its caller and stores no length.
    // The data would otherwise have nowhere to go.
    std::vector<uint8_t> raw = std::vector<uint8_t>(5);

    // The order of the calls is the layout. Counted from the start of the body, flag is at 15,
    // mode at 16, table at 17, the length of name at 23 and its characters at 27.
    void serialize(Serializer& s) {
        s.section("SMPL", [&](Serializer& t) {
            t.integer(byte);
            t.integer(negative);
            t.integer(word);
            t.integer(wide);
            t.integer(flag);
            t.integer(mode);
            t.integers(table);
            t.text(name, 16);
            t.bytes(raw.data(), raw.size());
        });
    }
    bool operator==(const Sample&) const = default;
};

// The values make mistakes visible: the bytes of word and wide differ, so a wrong byte order
// shows, negative tests the sign, and table has entries with the top bit set.
Sample filled() {
    Sample s;
    s.byte = 0xAB;
    s.negative = -2;
    s.word = 0x01020304;
    s.wide = 0x1122334455667788;
    s.flag = true;
    s.mode = Mode::On;
    s.table = {1, 0xFFFF, 0x8000};
    s.name = "b:\\GAME.EXF";
    s.raw = {9, 8, 7, 6, 5};
    return s;
}

// Takes a copy because serialize is not const: the same function also writes to the fields when
// loading.
std::vector<uint8_t> save(Sample sample) {
    Serializer s;
    sample.serialize(s);
    return s.data();
}

TEST(Serializer, OneFunctionSavesAndLoadsLittleEndian) {
    const std::vector<uint8_t> data = save(filled());
    // The tag, the body's length, then the first fields byte by byte.
    const std::vector<uint8_t> head = {'S',  'M',  'P',  'L', 43, 0, 0, 0,
                                       0xAB, 0xFE, 0xFF, 4,   3,  2, 1};
    // Stops the test here if the data is too short, as the range of 15 bytes below would run past
    // its end.
    ASSERT_GE(data.size(), head.size());
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + 15), head);
    // 8 bytes of tag and length, then the body: 23 bytes up to name, 4 for its length, 11
    // characters and 5 raw bytes make 43.
    EXPECT_EQ(data.size(), 8u + 43u);

    Serializer in(data);
    Sample loaded;
    loaded.serialize(in);
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(loaded, filled());
}

TEST(Serializer, EveryCutOfTheDataIsRefused) {
    const std::vector<uint8_t> data = save(filled());
    // The sizes run from 0 to 50 of the 51 bytes, so cuts fall inside the tag, the length and each
    // field; the complete data is left out.
    for (std::size_t size = 0; size < data.size(); ++size) {
        SCOPED_TRACE(size);
        Serializer in(std::span<const uint8_t>(data.data(), size));
        Sample loaded;
        EXPECT_THROW(loaded.serialize(in), StateException);
    }
}

TEST(Serializer, DataThatIsNotTheSectionIsRefusedByName) {
    struct Case {
        const char* name;
        std::size_t at;
        uint8_t value;
        const char* reason;
    };
    const std::vector<uint8_t> good = save(filled());
    // Offset 4 is the low byte of the section's length, 43 when intact. At 44 the section claims a
    // byte the data lacks; at 42 its last field, raw, finds 4 bytes instead of 5. The offsets
    // after 8 count from the start of the body.
    const Case cases[] = {
        {"another tag", 0, 'X', "section SMPL expected, XMPL found"},
        {"a longer section than the data", 4, 44, "section SMPL is cut short"},
        {"a shorter section than its fields", 4, 42, "the state ends early"},
        {"a truth value of 2", 8 + 15, 2, "a truth value that is neither 0 nor 1"},
        {"a text longer than allowed", 8 + 23, 17, "a text longer than 16 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so exactly one byte differs from good data.
        std::vector<uint8_t> data = good;
        data[c.at] = c.value;
        Serializer in(data);
        Sample loaded;
        try {
            loaded.serialize(in);
            // Reached only when nothing was thrown; it records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << "accepted";
        } catch (const StateException& e) {
            EXPECT_EQ(e.getReason(), c.reason);
        }
    }
}

TEST(Serializer, ASectionMustBeReadToItsEnd) {
    Serializer out;
    uint32_t a = 1;
    uint32_t b = 2;
    out.section("TWO ", [&](Serializer& s) {
        s.integer(a);
        s.integer(b);
    });
    Serializer in(out.data());
    try {
        // Reads 4 of the 8 bytes in the body, so the error has to come from the end of the
        // section, not from a field.
        in.section("TWO ", [&](Serializer& s) { s.integer(a); });
        ADD_FAILURE() << "accepted";
    } catch (const StateException& e) {
        // The two spaces are right: the tag itself ends in one, to fill its four characters.
        EXPECT_EQ(e.getReason(), "section TWO  has data that is not read");
    }
}

TEST(Serializer, SectionsNest) {
    Serializer out;
    uint16_t inner = 0x1234;
    uint8_t after = 9;
    out.section("OUTR", [&](Serializer& s) {
        s.section("INNR", [&](Serializer& t) { t.integer(inner); });
        s.integer(after);
    });
    // Cleared so that the values expected at the end can only come from the data.
    inner = 0;
    after = 0;
    Serializer in(out.data());
    in.section("OUTR", [&](Serializer& s) {
        s.section("INNR", [&](Serializer& t) { t.integer(inner); });
        s.integer(after);
    });
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(inner, 0x1234);
    EXPECT_EQ(after, 9);
}

// Four blocks, the last one short; the second and the last hold something.
std::vector<uint8_t> sparseSample() {
    std::vector<uint8_t> bytes(3 * Serializer::sparseBlock + 10, 0);
    bytes[Serializer::sparseBlock + 7] = 1;
    bytes.back() = 2;
    return bytes;
}

TEST(Serializer, SparseBytesKeepOnlyTheBlocksThatHoldSomething) {
    std::vector<uint8_t> bytes = sparseSample();
    Serializer out;
    out.sparseBytes(bytes.data(), bytes.size());
    const std::vector<uint8_t>& data = out.data();
    // One byte of map, the full second block and the 10 bytes of the last; the two empty blocks
    // take no room.
    ASSERT_EQ(data.size(), 1 + Serializer::sparseBlock + 10);
    // Bit 0 stands for the first block, so the second and fourth set bits 1 and 3.
    EXPECT_EQ(data[0], 0b1010) << "the map";
    EXPECT_EQ(data[1 + 7], 1);
    EXPECT_EQ(data.back(), 2);

    // Loading zeroes the blocks left out.
    std::vector<uint8_t> loaded(bytes.size(), 0xEE);
    Serializer in(data);
    in.sparseBytes(loaded.data(), loaded.size());
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(loaded, bytes);

    // The first format had every byte.
    std::vector<uint8_t> old(bytes.size(), 0xEE);
    // With format 1 the plain bytes are the input themselves, with no map in front.
    Serializer first(bytes, 1);
    first.sparseBytes(old.data(), old.size());
    EXPECT_TRUE(first.atEnd());
    EXPECT_EQ(old, bytes);
}

TEST(Serializer, ASparseMapThatDoesNotFitTheBytesIsRefused) {
    std::vector<uint8_t> bytes = sparseSample();
    Serializer out;
    out.sparseBytes(bytes.data(), bytes.size());
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        const char* reason;
    };
    std::vector<uint8_t> pastEnd = out.data();
    // Bit 4 names a fifth block, but the sample has only four.
    pastEnd[0] |= 0x10;
    std::vector<uint8_t> moreBlocks = out.data();
    // Marks the empty first block as stored. It then takes the bytes of the second, and too few
    // are left for the blocks after it.
    moreBlocks[0] |= 0x01;
    const Case cases[] = {
        {"a block past the last", pastEnd, "a block map with blocks past the end"},
        {"a block more than the data holds", moreBlocks, "the state ends early"},
        {"no map", {}, "the state ends early"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> loaded(bytes.size());
        Serializer in(c.data);
        try {
            in.sparseBytes(loaded.data(), loaded.size());
            ADD_FAILURE() << "accepted";
        } catch (const StateException& e) {
            EXPECT_EQ(e.getReason(), c.reason);
        }
    }
}

} // namespace
