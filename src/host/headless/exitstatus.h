#pragma once

// velmo-headless's exit statuses, for scripts and CI. When more than one applies, the lowest
// of 3, 4 and 5 is the one given.
namespace exitstatus {
constexpr int ended = 0;       // the run ended (replaced by --exit-code-from's value)
constexpr int usage = 1;       // a usage error, found before the run
constexpr int load = 2;        // FILE cannot be loaded
constexpr int fault = 3;       // --stop-on-fault ended the run at a fault
constexpr int expectation = 4; // an --expect-screen check failed
constexpr int limit = 5;       // --until was given and the slice limit came first
} // namespace exitstatus
