#pragma once

#include "main/servicecalls.h"
#include "tavsys/callobserver.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>

class Taviko;

// The log of the service calls a program makes: one line per call with its name, its decoded
// arguments and its result; file calls with the device path, the host path and the bytes
// moved. Lines go to a listener as they are made (a file, a window) and the latest are kept.
//
//   slice 3 main: ravuz DOS_READ(handle=5 "b:\hello.txt" -> /root/hello.txt, count=64,
//   buffer=0x009000) -> 15 bytes
class CallLog : public CallObserver {
public:
    static constexpr std::size_t kept = 1000; // lines kept for latest()

    // machine outlives the log; it is not installed (Taviko::setCallObserver, or a debugger's
    // chain does that).
    explicit CallLog(Taviko& machine);

    // Called with each line (no newline) of the groups logged.
    void setListener(std::function<void(const std::string&)> l) { listener = std::move(l); }
    // Which groups are logged: all by default.
    void setGroup(ServiceCalls::Group group, bool on);
    bool logs(ServiceCalls::Group group) const;
    // Off, calls pass without a line (and their handles unseen). On by default.
    void setOn(bool yes) { on = yes; }
    bool isOn() const { return on; }
    // The last count lines, oldest first.
    std::deque<std::string> latest(std::size_t count) const;

    void beforeCall(ThreadId thread, const Register& regs, unsigned long target) override;
    void afterCall(ThreadId thread, const Register& regs, unsigned long target) override;

private:
    struct Pending {
        ServiceCalls::Call call;
        Register before;
        std::string text; // the line up to its result
        std::string devicePath;
        std::string hostPath;
    };
    std::string argument(const std::string& label, const std::string& source,
                         const std::string& kind, const Register& regs, Pending& p);
    uint32_t field(const std::string& source, const Register& regs) const;
    std::string deviceString(uint32_t address) const;
    std::string hostPathOf(const std::string& devicePath) const;
    std::string result(const Pending& p, const Register& after);

    Taviko& machine;
    std::function<void(const std::string&)> listener;
    unsigned groups = 0x1F;
    bool on = true;
    std::map<ThreadId, Pending> pending;
    // Open handles as the log saw them made: the device path and the host path.
    std::map<uint32_t, std::pair<std::string, std::string>> handles;
    std::deque<std::string> lines;
};
