#pragma once

#include <cerrno>
#include <cstdint>

// The DOS error codes RAVuz places in AX with the carry flag set.
namespace doserror {

constexpr uint16_t invalidFunction = 0x01;
constexpr uint16_t fileNotFound = 0x02;
constexpr uint16_t pathNotFound = 0x03;
constexpr uint16_t tooManyOpenFiles = 0x04;
constexpr uint16_t accessDenied = 0x05;
constexpr uint16_t invalidHandle = 0x06;
constexpr uint16_t invalidAccess = 0x0C;
constexpr uint16_t diskFull = 0x27;
constexpr uint16_t fileExists = 0x50;

// The code for a host error; fallback where DOS has none closer.
inline uint16_t fromErrno(int err, uint16_t fallback) {
    switch (err) {
    case ENOENT:
        return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return pathNotFound;
    case EMFILE:
    case ENFILE:
        return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
    case ENOTEMPTY:
    case EBADF:
        return accessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return diskFull;
    case EEXIST:
        return fileExists;
    default:
        return fallback;
    }
}

} // namespace doserror
