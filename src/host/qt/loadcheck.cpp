/*
 * Turns the ways in which opening a file can fail into messages for the user. problem() tests the
 * path in steps, from existence to the program header, and returns the first obstacle; a data file
 * is first resolved to its program through the association callback. loading() wraps the real load
 * and translates the loader's exceptions. An empty optional means that no problem was found.
 */
#include "host/qt/loadcheck.h"

#include "base/throwable.h"
#include "isa/exfheader.h"
#include "main/exffile.h"

#include <filesystem>
#include <strings.h>
#include <utility>

namespace fs = std::filesystem;

namespace {

std::string extensionOf(const std::string& path) {
    return fs::path(path).extension().string();
}

} // namespace

LoadCheck::LoadCheck(std::string root, Association association)
    : root(std::move(root)), association(std::move(association)) {}

// The comparison ignores case, so GAME.EXF counts as a program too.
bool LoadCheck::isExf(const std::string& path) {
    const std::string ext = extensionOf(path);
    return strcasecmp(ext.c_str(), ".exf") == 0;
}

// Both paths are made canonical, so links and ".." are resolved before they are compared. With
// root /a/root, /a/root/x/f gives x/f and is inside; /a/other/f gives ../other/f and is not. The
// test looks at the whole first component, so a folder named "..x" is not mistaken for "..".
bool LoadCheck::insideRoot(const std::string& path) const {
    if (root.empty()) {
        return false;
    }
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(root, ec);
    const fs::path file = fs::weakly_canonical(fs::absolute(path, ec), ec);
    const auto rel = file.lexically_relative(base);
    return !ec && !rel.empty() && *rel.begin() != "..";
}

std::optional<std::string> LoadCheck::exfProblem(const std::string& exf,
                                                 const std::string& path) const {
    // The two paths differ when a data file is being opened; the message then says "its program"
    // so that the user knows which file is at fault.
    const std::string what = exf == path ? path : "its program " + exf;
    try {
        const ExfFile file(exf.c_str());
        const ExfHeader header{file.getLoadAddressFromFile(), file.getPCAddressFromFile()};
        std::error_code ec;
        const auto size = fs::file_size(exf, ec);
        // A size that cannot be read is passed to the header check as 0.
        if (const char* p = header.problem(ec ? 0 : size)) {
            return what + " is not a valid .exf program: " + p;
        }
    } catch (const ExfFileInvalidException& e) {
        return what + " is not a valid .exf program: " + e.getReason();
    } catch (const ExfFileNotFoundException& e) {
        return "Cannot open " + what + ": " + e.getReason();
    }
    return std::nullopt;
}

std::optional<std::string> LoadCheck::problem(const std::string& path) const {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) {
        return "No such file: " + path;
    }
    if (fs::is_directory(status)) {
        return path + " is a folder, not a program";
    }
    // A program is checked directly, without the association or the virtual root test, which apply
    // to data files.
    if (isExf(path)) {
        return exfProblem(path, path);
    }
    const std::string ext = extensionOf(path);
    std::string exf;
    try {
        exf = association(path);
    } catch (const ExfFileNotFoundException& e) {
        if (ext.empty()) {
            return path + " is not a program (.exf), and without an extension it has no "
                          "associated program";
        }
        return path + " is not a program (.exf), and velmo.ini associates no program with " + ext +
               " (" + e.getReason() + ")";
    }
    // This comes after the association lookup, so a file that fails both tests is reported as
    // having no program.
    if (!insideRoot(path)) {
        return path + " lies outside the virtual root" + (root.empty() ? "" : " " + root) +
               ": a data file is opened through drive b:";
    }
    return exfProblem(exf, path);
}

// A file can change after problem() has passed it, so the load itself may still fail. Exceptions
// of types not caught here go on to the caller.
std::optional<std::string> LoadCheck::loading(const std::function<void()>& load,
                                              const std::string& path) const {
    try {
        load();
    } catch (const ExfFileInvalidException& e) {
        return path + " is not a valid .exf program: " + e.getReason();
    } catch (const ExfFileNotFoundException& e) {
        return "Cannot open " + path + ": " + e.getReason();
    } catch (const AssociatedFileNotInVirtualDirectoryException&) {
        return path + " lies outside the virtual root" + (root.empty() ? "" : " " + root);
    }
    return std::nullopt;
}
