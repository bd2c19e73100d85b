/*
 * Runs a load and turns three kinds of exception into a message for the user; others pass through
 * to the caller.
 */
#include "host/common/loaderror.h"

#include "base/throwable.h"

std::string LoadError::describe() const {
    // Message "a" with reason "b" gives "a: b".
    return reason.empty() ? message : message + ": " + reason;
}

std::optional<LoadError> LoadError::catching(const std::function<void()>& load,
                                             const std::string& file) {
    try {
        load();
    } catch (const ExfFileInvalidException& e) {
        return LoadError{"exf file is invalid (" + file + ")", e.getReason()};
    } catch (const ExfFileNotFoundException& e) {
        return LoadError{"A exf file associated with (" + file + ") is not found", e.getReason()};
    } catch (const AssociatedFileNotInVirtualDirectoryException&) {
        return LoadError{"A file (" + file + ") is out of virtual directory.", {}};
    }
    // An empty result means that load returned without throwing.
    return std::nullopt;
}
