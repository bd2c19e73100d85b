// option.cfg: load, save, load the saved file again. Both loads must give the same settings,
// and saving the second must give the very same file (the same list). Values that do not
// parse are reported on standard error: run with -close_fd_mask=2 (option.options).
#include "option/option.h"
#include "support.h"

#include <cstring>
#include <string>

namespace {

fuzz::ScratchDir& scratch() {
    static fuzz::ScratchDir dir;
    return dir;
}

// The first line where two files differ, for the message.
std::string firstDifference(const std::string& a, const std::string& b) {
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) {
        ++at;
    }
    const std::size_t newline = at == 0 ? std::string::npos : a.rfind('\n', at - 1);
    const std::size_t start = newline == std::string::npos ? 0 : newline + 1;
    auto lineAt = [&](const std::string& s) {
        return start >= s.size() ? std::string("(end)")
                                 : fuzz::show(s.substr(start, s.find('\n', start) - start));
    };
    return "'" + lineAt(a) + "' became '" + lineAt(b) + "'";
}

bool sameString(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

bool sameSettings(const Option& a, const Option& b) {
    return a.get_warn_odd_access() == b.get_warn_odd_access() &&
           a.get_enable_sound() == b.get_enable_sound() &&
           a.get_enable_cpu_timer() == b.get_enable_cpu_timer() &&
           a.get_cpu_speed() == b.get_cpu_speed() && a.get_timer_speed() == b.get_timer_speed() &&
           sameString(a.get_root_directory(), b.get_root_directory()) &&
           a.get_after_image() == b.get_after_image() && a.get_anti_alias() == b.get_anti_alias() &&
           a.get_expansion() == b.get_expansion() && a.get_ai_value() == b.get_ai_value() &&
           a.get_useIso8859_1() == b.get_useIso8859_1() && a.get_log_level() == b.get_log_level() &&
           a.get_log_type() == b.get_log_type() && sameString(a.get_log_file(), b.get_log_file());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    scratch();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input =
        scratch().write("option.cfg", std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string saved = scratch().path("saved.cfg");
    const std::string resaved = scratch().path("resaved.cfg");

    Option first;
    first.load(input.c_str());
    first.save(saved.c_str());
    Option second;
    second.load(saved.c_str());
    second.save(resaved.c_str());

    fuzz::require(sameSettings(first, second), "the saved file gives the same settings");
    // One line per key, so the same file means the same list.
    const std::string text = fuzz::ScratchDir::read(saved);
    const std::string again = fuzz::ScratchDir::read(resaved);
    if (again != text) {
        fuzz::fail("the list changes through save and load: " + firstDifference(text, again));
    }
    return 0;
}
