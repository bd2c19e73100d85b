/*
 * Assembles a source file into a temporary folder, wires a machine to that folder and loads the
 * program; the destructor removes the folder again.
 */
#include "runningmachine.h"

#include "host/common/fontfiles.h"
#include "host/common/hostfindfiles.h"
#include "isa/assembler.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

class BenchLcd : public HostLcd {
public:
    using HostLcd::HostLcd;
    void updateWindow() override {}
};

} // namespace

RunningMachine::RunningMachine(const std::string& source) : fonts(FontFiles::locate()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmo-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place; if it fails, dir stays empty and the constructor returns
    // early below.
    if (::mkdtemp(pattern.data()) != nullptr) {
        dir = pattern;
    }
    Assembler as;
    std::vector<uint8_t> exf;
    if (dir.empty() || !as.assembleFile(source) || !as.exf("start", &exf)) {
        return;
    }
    const std::string path = dir + "/program.exf";
    // The temporary stream closes when this statement ends, so the file is complete before load().
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(exf.data()), static_cast<std::streamsize>(exf.size()));
    options.set_root_directory(dir.c_str());
    root = std::make_unique<UnixDirectory>(dir.c_str());
    machine = std::make_unique<Taviko>(root.get(), options, nullptr);
    machine->setFindFiles(hostFindFiles(*root));
    // Built from the machine's CMLcd, so it can only follow the machine.
    lcd = std::make_unique<BenchLcd>(machine->getCMLcd(), fonts);
    machine->setSDLcd(lcd.get());
    machine->load(path.c_str());
}

RunningMachine::~RunningMachine() {
    // The machine goes before the folder it works in.
    machine.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// Call only when machine is set.
void RunningMachine::run(int slices) {
    for (int i = 0; i < slices; ++i) {
        machine->runSlice();
    }
}

const std::string& RunningMachine::program(int i) {
    static const std::string programs[] = {
        std::string(VELMO_SOURCE_DIR) + "/examples/demo.s",
        std::string(VELMO_SOURCE_DIR) + "/tests/support/busy.s",
    };
    // i must be 0 or 1.
    return programs[i];
}
