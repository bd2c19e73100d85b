#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

// The states rewind goes back through, newest last, within a memory budget. Only the newest
// is kept whole; each older one is kept as what differs from the one after it, so a program
// that changes little of its memory costs little per state. Over the budget the oldest go.
class RewindBuffer {
public:
    explicit RewindBuffer(std::size_t budget) : budget(budget) {}

    void push(std::vector<uint8_t> state);
    // The newest state, taken out; nothing when the buffer is empty.
    std::optional<std::vector<uint8_t>> pop();
    void clear();

    std::size_t size() const { return newest ? older.size() + 1 : 0; }
    bool empty() const { return !newest; }
    // What the states take, as counted against the budget.
    std::size_t bytes() const { return held; }
    std::size_t getBudget() const { return budget; }
    void setBudget(std::size_t bytes);

    // The bytes that turn to into from, and back: the runs of to that from does not have at
    // the same place (counted from the start or from the end), with the bytes of each.
    static std::vector<uint8_t> delta(const std::vector<uint8_t>& from,
                                      const std::vector<uint8_t>& to);
    static std::vector<uint8_t> apply(const std::vector<uint8_t>& from,
                                      const std::vector<uint8_t>& delta);

private:
    void trim();

    std::size_t budget;
    std::size_t held = 0;
    std::optional<std::vector<uint8_t>> newest;
    std::deque<std::vector<uint8_t>> older; // each the delta from the next newer one
};
