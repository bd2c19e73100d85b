// Assembler source text. The input is main.s in a scratch folder that also holds files to
// include (nested, relative, cyclic, empty, a folder), so .include runs on real files; the
// input may include itself.
#include "isa/assembler.h"
#include "support.h"

namespace {

struct Scratch {
    fuzz::ScratchDir dir;

    Scratch() {
        dir.write("defs.s", ".equ base, 0x8000\n.equ size, 16\n");
        dir.write("code.s", "shared:\n  mov 1,d0\n  rts\n");
        dir.mkdir("sub");
        dir.write("sub/nested.s", ".include \"../defs.s\"\n  .byte size\n");
        dir.write("self.s", ".include \"self.s\"\n");
        dir.write("ping.s", "  nop\n.include \"pong.s\"\n");
        dir.write("pong.s", ".include \"ping.s\"\n");
        dir.write("empty.s", "");
        dir.write("crlf.s", "  nop\r\n  .half 1\r\n");
        dir.mkdir("folder.s");
    }
};

// "FILE:LINE: message", LINE counted from 1.
bool hasPosition(const std::string& error) {
    for (std::size_t colon = error.find(':'); colon != std::string::npos;
         colon = error.find(':', colon + 1)) {
        std::size_t end = colon + 1;
        while (end < error.size() && error[end] >= '0' && error[end] <= '9') {
            ++end;
        }
        if (end > colon + 1 && error[colon + 1] != '0' && error.compare(end, 2, ": ") == 0) {
            return true;
        }
    }
    return false;
}

Scratch& scratch() {
    static Scratch s;
    return s;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    scratch();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string path = scratch().dir.write("main.s", text);

    Assembler as;
    const bool ok = as.assembleFile(path);
    fuzz::require(ok == as.errors().empty(), "success and an empty error list go together");
    for (const std::string& e : as.errors()) {
        if (!hasPosition(e)) {
            fuzz::fail("an error without FILE:LINE: " + fuzz::show(e));
        }
    }
    if (ok) {
        fuzz::require(as.image().size() <= 0x120000, "the image fits device memory");
    }
    const std::vector<uint8_t> image = as.image();
    const std::vector<std::string> errors = as.errors();
    const uint32_t origin = as.origin();

    // A second run on the same object starts from nothing.
    const bool again = as.assembleFile(path);
    fuzz::require(again == ok && as.image() == image && as.errors() == errors &&
                      as.origin() == origin,
                  "assembling the same file twice gives the same result");
    return 0;
}
