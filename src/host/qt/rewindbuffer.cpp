#include "host/qt/rewindbuffer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// Compared a block at a time: small enough that a changed byte costs little, large enough
// that the run list stays short.
constexpr std::size_t block = 64;

// A delta: the length of the result, then runs, each a kind byte and a 32-bit length, a
// literal run followed by its bytes.
enum Run : uint8_t { sameFromStart, sameFromEnd, literal };

void put32(std::vector<uint8_t>& out, std::size_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

std::size_t get32(const std::vector<uint8_t>& in, std::size_t& at) {
    if (at + 4 > in.size()) {
        throw std::logic_error("a rewind delta cut short");
    }
    std::size_t v = 0;
    for (int i = 0; i < 4; ++i) {
        v |= std::size_t{in[at + static_cast<std::size_t>(i)]} << (8 * i);
    }
    at += 4;
    return v;
}

} // namespace

std::vector<uint8_t> RewindBuffer::delta(const std::vector<uint8_t>& from,
                                         const std::vector<uint8_t>& to) {
    std::vector<uint8_t> out;
    put32(out, to.size());
    // A section that grew or shrank moves what follows it: that part matches from the end.
    const auto shift =
        static_cast<std::ptrdiff_t>(from.size()) - static_cast<std::ptrdiff_t>(to.size());
    const auto matches = [&](Run kind, std::size_t at, std::size_t n) {
        const std::ptrdiff_t f =
            static_cast<std::ptrdiff_t>(at) + (kind == sameFromEnd ? shift : 0);
        return f >= 0 && static_cast<std::size_t>(f) + n <= from.size() &&
               std::memcmp(from.data() + f, to.data() + at, n) == 0;
    };
    Run kind = literal;
    std::size_t runStart = 0;
    std::size_t lengthAt = 0; // where the open run's length goes
    const auto close = [&](std::size_t at) {
        const std::size_t n = at - runStart;
        for (int i = 0; i < 4; ++i) {
            out[lengthAt + static_cast<std::size_t>(i)] = static_cast<uint8_t>(n >> (8 * i));
        }
    };
    const auto open = [&](Run k, std::size_t at) {
        out.push_back(k);
        lengthAt = out.size();
        put32(out, 0);
        kind = k;
        runStart = at;
    };
    bool any = false;
    for (std::size_t at = 0; at < to.size(); at += block) {
        const std::size_t n = std::min(block, to.size() - at);
        Run next = literal;
        if (any && kind != literal && matches(kind, at, n)) {
            next = kind; // the open run goes on
        } else if (matches(sameFromStart, at, n)) {
            next = sameFromStart;
        } else if (shift != 0 && matches(sameFromEnd, at, n)) {
            next = sameFromEnd;
        }
        if (!any || next != kind) {
            if (any) {
                close(at);
            }
            open(next, at);
            any = true;
        }
        if (next == literal) {
            out.insert(out.end(), to.begin() + static_cast<std::ptrdiff_t>(at),
                       to.begin() + static_cast<std::ptrdiff_t>(at + n));
        }
    }
    if (any) {
        close(to.size());
    }
    return out;
}

std::vector<uint8_t> RewindBuffer::apply(const std::vector<uint8_t>& from,
                                         const std::vector<uint8_t>& delta) {
    std::size_t at = 0;
    const std::size_t length = get32(delta, at);
    const auto shift =
        static_cast<std::ptrdiff_t>(from.size()) - static_cast<std::ptrdiff_t>(length);
    std::vector<uint8_t> to;
    to.reserve(length);
    while (at < delta.size()) {
        const uint8_t kind = delta[at++];
        const std::size_t n = get32(delta, at);
        if (kind == literal) {
            if (at + n > delta.size()) {
                throw std::logic_error("a rewind delta cut short");
            }
            to.insert(to.end(), delta.begin() + static_cast<std::ptrdiff_t>(at),
                      delta.begin() + static_cast<std::ptrdiff_t>(at + n));
            at += n;
            continue;
        }
        const std::ptrdiff_t f =
            static_cast<std::ptrdiff_t>(to.size()) + (kind == sameFromEnd ? shift : 0);
        if (f < 0 || static_cast<std::size_t>(f) + n > from.size()) {
            throw std::logic_error("a rewind delta that does not fit its state");
        }
        to.insert(to.end(), from.begin() + f, from.begin() + f + static_cast<std::ptrdiff_t>(n));
    }
    if (to.size() != length) {
        throw std::logic_error("a rewind delta that does not fit its state");
    }
    return to;
}

void RewindBuffer::push(std::vector<uint8_t> state) {
    if (newest) {
        older.push_back(delta(state, *newest));
        held += older.back().size();
        held -= newest->size();
    }
    held += state.size();
    newest = std::move(state);
    trim();
}

std::optional<std::vector<uint8_t>> RewindBuffer::pop() {
    if (!newest) {
        return std::nullopt;
    }
    std::vector<uint8_t> state = std::move(*newest);
    held -= state.size();
    newest.reset();
    if (!older.empty()) {
        newest = apply(state, older.back());
        held -= older.back().size();
        held += newest->size();
        older.pop_back();
    }
    return state;
}

void RewindBuffer::clear() {
    newest.reset();
    older.clear();
    held = 0;
}

void RewindBuffer::setBudget(std::size_t bytes) {
    budget = bytes;
    trim();
}

void RewindBuffer::trim() {
    while (held > budget && !older.empty()) {
        held -= older.front().size();
        older.pop_front();
    }
    if (held > budget) {
        clear(); // not even one state fits
    }
}
