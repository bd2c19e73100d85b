// Replay files: any text either is refused with a message or reads as a replay that, written
// out and read again, is the same replay (the format holds everything it reads).
#include "host/common/replay.h"
#include "support.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Replay first;
    std::string error;
    if (!first.parse(text, &error)) {
        fuzz::require(!error.empty(), "a refused replay says why");
        return 0;
    }
    Replay second;
    if (!second.parse(first.text(), &error)) {
        fuzz::fail("the written replay is refused: " + error);
    }
    fuzz::require(second.program == first.program && second.sha256 == first.sha256 &&
                      second.settings == first.settings && second.clock == first.clock &&
                      second.end == first.end && second.events == first.events,
                  "the written replay reads back as the same replay");
    fuzz::require(second.text() == first.text(), "writing is stable");
    return 0;
}
