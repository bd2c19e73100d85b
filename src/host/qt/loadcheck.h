#pragma once

#include <functional>
#include <optional>
#include <string>

// Why a file cannot be opened, in words that name the cause: no such file, a folder, not a
// program and no association for its extension, not a valid .exf (with the loader's reason),
// outside the virtual root. The desktop asks before it stops the running program, so that a
// failed open leaves that program running.
class LoadCheck {
public:
    // The program a data file is associated with (a host path); throws the loader's
    // ExfFileNotFoundException when there is none.
    using Association = std::function<std::string(const std::string& path)>;

    // root is the virtual root ("" for none).
    LoadCheck(std::string root, Association association);

    // The problem of opening path, or nothing when it can be loaded.
    std::optional<std::string> problem(const std::string& path) const;
    // Runs load (the machine's load of path); its errors in the same words.
    std::optional<std::string> loading(const std::function<void()>& load,
                                       const std::string& path) const;

    static bool isExf(const std::string& path);

private:
    std::optional<std::string> exfProblem(const std::string& exf, const std::string& path) const;
    bool insideRoot(const std::string& path) const;

    std::string root;
    Association association;
};
