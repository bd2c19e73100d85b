#pragma once

// The machine's state cell.
using TavikoState = int;

namespace tavikostate {
constexpr TavikoState running = 10;
constexpr TavikoState idle = 11;
constexpr TavikoState reloadRequested = 12;
constexpr TavikoState newLoadRequested = 13;
constexpr TavikoState destroyRequested = 14;

// The running program is being asked to end.
constexpr bool endRequested(TavikoState s) {
    return s == reloadRequested || s == newLoadRequested || s == destroyRequested;
}
} // namespace tavikostate
