#include "host/qt/rewindbuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> bytes(std::size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        v[i] = static_cast<uint8_t>(seed + i * 7);
    }
    return v;
}

// A delta turns one state into the other whatever changed between them; a small change
// costs little, also when something before it grew or shrank.
TEST(RewindBuffer, DeltaRebuildsTheStateAndStaysSmallForSmallChanges) {
    const std::vector<uint8_t> base = bytes(100000, 1);
    struct Case {
        std::string what;
        std::vector<uint8_t> to;
        std::size_t atMost; // bytes of delta
    };
    std::vector<Case> cases;
    cases.push_back({"the same", base, 16});
    auto poked = base;
    poked[5000] ^= 0xff;
    poked[99999] ^= 0xff;
    cases.push_back({"two bytes changed", poked, 200});
    auto grown = base;
    grown.insert(grown.begin() + 300, 40, 0xee);
    cases.push_back({"grown near the start", grown, 600});
    auto shrunk = base;
    shrunk.erase(shrunk.begin() + 300, shrunk.begin() + 340);
    cases.push_back({"shrunk near the start", shrunk, 600});
    cases.push_back({"all new", bytes(100000, 99), 100000 + 64});
    cases.push_back({"empty", {}, 8});
    cases.push_back({"shorter than a block", {1, 2, 3}, 16});
    for (const Case& c : cases) {
        for (const bool backwards : {false, true}) {
            const auto& from = backwards ? c.to : base;
            const auto& to = backwards ? base : c.to;
            const std::vector<uint8_t> d = RewindBuffer::delta(from, to);
            EXPECT_EQ(RewindBuffer::apply(from, d), to) << c.what << backwards;
            if (!backwards) {
                EXPECT_LE(d.size(), c.atMost) << c.what;
            }
        }
    }
}

// The newest comes out first, each older one rebuilt whole; over the budget the oldest go,
// and a state larger than the whole budget leaves nothing.
TEST(RewindBuffer, PopsNewestFirstAndKeepsWithinTheBudget) {
    std::vector<std::vector<uint8_t>> states;
    auto state = bytes(50000, 3);
    for (int i = 0; i < 10; ++i) {
        state[static_cast<std::size_t>(i) * 1000] = static_cast<uint8_t>(0x80 + i);
        states.push_back(state);
    }
    RewindBuffer ring(200000);
    for (const auto& s : states) {
        ring.push(s);
    }
    EXPECT_EQ(ring.size(), 10u);
    EXPECT_LT(ring.bytes(), 2 * state.size()); // one whole state and nine small deltas
    for (int i = 9; i >= 0; --i) {
        const auto got = ring.pop();
        ASSERT_TRUE(got) << i;
        EXPECT_EQ(*got, states[static_cast<std::size_t>(i)]) << i;
    }
    EXPECT_FALSE(ring.pop());
    EXPECT_EQ(ring.bytes(), 0u);

    // Each new state changes everything: four fit in the budget.
    RewindBuffer tight(4 * 50000 + 1000);
    for (uint8_t i = 0; i < 8; ++i) {
        tight.push(bytes(50000, static_cast<uint8_t>(i * 31)));
        EXPECT_LE(tight.bytes(), tight.getBudget());
    }
    EXPECT_EQ(tight.size(), 4u);
    EXPECT_EQ(*tight.pop(), bytes(50000, 7 * 31));
    tight.setBudget(1000);
    EXPECT_TRUE(tight.empty());
    tight.push(bytes(5000, 1));
    EXPECT_TRUE(tight.empty());
}

} // namespace
