#pragma once

#include <functional>
#include <optional>
#include <string>

// What a front end tells the user when a program cannot be loaded: the message of the load
// error for the file, and the loader's reason when it gave one.
struct LoadError {
    std::string message;
    std::string reason;

    // The message and the reason together, as one line.
    std::string describe() const;
    // Runs load; the three load errors it may raise for file become a LoadError.
    static std::optional<LoadError> catching(const std::function<void()>& load,
                                             const std::string& file);
};
