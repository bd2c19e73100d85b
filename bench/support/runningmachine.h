#pragma once

#include "directory/unixdirectory.h"
#include "host/common/ftfontset.h"
#include "host/common/hostlcd.h"
#include "main/taviko.h"
#include "option/option.h"

#include <memory>
#include <string>

// A machine with the host fonts and a display that draws nowhere, over a scratch root that
// holds program (a source file, assembled), loaded and ready for its first slice. The root
// goes with it. machine stays empty when the program cannot be assembled.
class RunningMachine {
public:
    explicit RunningMachine(const std::string& source);
    ~RunningMachine();
    RunningMachine(const RunningMachine&) = delete;
    RunningMachine& operator=(const RunningMachine&) = delete;

    void run(int slices);

    // The benchmarks' two programs: the demo, and tests/support/busy.s (the file services, the
    // display with a blinking region, the BIOS timer and buzzer, a search and an open file).
    static const std::string& program(int i);

    std::string dir;
    Option options;
    const FtFontSet fonts;
    std::unique_ptr<UnixDirectory> root;
    std::unique_ptr<HostLcd> lcd;
    std::unique_ptr<Taviko> machine;
};
