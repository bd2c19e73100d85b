/*
 * Answers a program's DOS calls: callDosIntr takes the function number from AH and passes the
 * registers to one handler. Handlers build addresses from register pairs, and those that create,
 * remove or rename turn the device path into a host path with toHostPath before touching the host.
 * They report failure through error, as a DOS code in AX with carry set, and clear carry on
 * success. The current directory lives in tavdir: dos_chdir changes it, dos_getcdir reports it,
 * and holdsCurrentDirectory keeps it from being removed or renamed away.
 */
#include "ravuz/ravuz.h"

#include "base/register.h"
#include "base/throwable.h"
#include "directory/cessjis.h"
#include "directory/directoryconverter.h"
#include "directory/tavikodirectory.h"
#include "directory/unixdirectory.h"
#include "log/log.h"
#include "memory/memoryinside.h"
#include "ravuz/doserror.h"
#include "ravuz/fdmgr.h"
#include "ravuz/x86reg.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

using doserror::accessDenied;
using doserror::fileNotFound;
using doserror::pathNotFound;

// The buffer a DOS program gives dos_getcdir.
constexpr std::size_t cdirBufferSize = 64;

// The DOS code for a name the host did not find: 2 when its directory exists, else 3.
uint16_t missingCode(const std::string& host) {
    // For /d/sub/f.txt the parent is /d/sub: the code is 2 when that is a directory and 3 when it
    // is missing or something else.
    const std::size_t slash = host.rfind('/');
    struct stat st {};
    const std::string parent =
        slash == std::string::npos ? std::string(".") : host.substr(0, slash);
    return ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? fileNotFound : pathNotFound;
}

// rename that never replaces an existing name.
int renameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    // These two can mean that the flag or the call is not supported. Anything else, EEXIST
    // included, is the final answer, and a genuine EINVAL comes back from the plain rename below.
    if (errno != EINVAL && errno != ENOSYS) {
        return -1;
    }
    // A file system without the flag: checked, then renamed.
    struct stat st {};
    // lstat looks at the name itself, so a symbolic link that leads nowhere still counts as an
    // existing name.
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from.c_str(), to.c_str());
}

} // namespace

DosIntr::DosIntr(DosMachine& machine, std::function<void()> exitProgram)
    : machine(machine), memory(machine.getDosMemory()), tavdir(machine.getTavikoDirectory()),
      localdir(machine.getLocalDirectory()), exitProgram(std::move(exitProgram)) {}

void DosIntr::callDosIntr(Register* regs) {
    // The DOS registers are reached through memory at the address in a0, not in regs itself;
    // dos_exit is the one handler that also gets regs.
    X86Reg r(memory, regs->a0);
    const unsigned long ah = r.read_AH();
    machine.getLog().output(Log::LogLevel::Trace, "RAVuz interrupt no.0x%lx\n", ah);
    switch (ah) {
    case 0x0E:
        dos_seldrv(r);
        break;
    case 0x19:
        dos_getcdrvno(r);
        break;
    case 0x1A:
        dos_setdta(r);
        break;
    case 0x1B:
    case 0x1C:
    case 0x36:
        dos_dfspace(r);
        break;
    case 0x2A:
        dos_getdate(r);
        break;
    case 0x2C:
        dos_gettime(r);
        break;
    case 0x2F:
        dos_getdta(r);
        break;
    case 0x39:
        dos_mkdir(r);
        break;
    case 0x3A:
        dos_rmdir(r);
        break;
    case 0x3B:
        dos_chdir(r);
        break;
    case 0x3C:
        dos_create(r);
        break;
    case 0x3D:
        dos_open(r);
        break;
    case 0x3E:
        dos_close(r);
        break;
    case 0x3F:
        dos_read(r);
        break;
    case 0x40:
        dos_write(r);
        break;
    case 0x41:
        dos_delete(r);
        break;
    case 0x42:
        dos_seek(r);
        break;
    case 0x47:
        dos_getcdir(r);
        break;
    case 0x4B:
    case 0x4D:
    case 0x5A: // dos_crtmp
        break;
    case 0x4C:
        dos_exit(r, regs);
        break;
    case 0x4E:
        dos_find_first(r);
        break;
    case 0x4F:
        dos_find_next(r);
        break;
    case 0x56:
        dos_rename(r);
        break;
    case 0x5B:
        dos_crnew(r);
        break;
    case 0x62:
        dos_get_psp(r);
        break;
    default:
        machine.getLog().output(Log::LogLevel::Warning,
                                "Velmo doesn't support this RAVuz intterupt no.0x%lx\n", ah);
        break;
    }
}

// Follows symbolic links, unlike isOpenFile: a link to a regular file counts as a file here.
bool DosIntr::isLocalFileExist(const char* hostPath) {
    struct stat st {};
    return ::stat(hostPath, &st) == 0 && S_ISREG(st.st_mode);
}

// ENOENT does not tell a missing file from a missing directory, so the parent is looked at. That
// check can change errno, which is why the error comes in as a value.
uint16_t DosIntr::hostError(int err, const std::string& host) {
    return err == ENOENT ? missingCode(host) : doserror::fromErrno(err, accessDenied);
}

void DosIntr::error(X86Reg& r, uint16_t code) {
    r.write_AX(code);
    r.write_CFLAG(1);
}

bool DosIntr::readString(unsigned long address, std::string& text) const {
    unsigned long available = 0;
    const unsigned char* p = nullptr;
    try {
        p = memory.getArrayPointer(address, &available);
    } catch (const MemoryBoundaryException&) {
        return false;
    }
    // The search stops at available, so a text with no NUL within it is refused instead of being
    // read further. On false, text is unchanged.
    const void* end = std::memchr(p, '\0', available);
    if (end == nullptr) {
        return false;
    }
    text.assign(reinterpret_cast<const char*>(p), static_cast<const unsigned char*>(end) - p);
    return true;
}

// Gives 0 with hostPath filled, or the DOS code to report. newName is for a name about to come
// into being, as in dos_mkdir and the target of dos_rename, and adds a check of the path's form
// and one for aliases.
uint16_t DosIntr::toHostPath(unsigned long address, std::string& hostPath, bool newName) const {
    std::string path;
    if (!readString(address, path)) {
        return pathNotFound;
    }
    if (newName && !tavdir.isValidNewPath(path.c_str())) {
        return pathNotFound;
    }
    try {
        const DirectoryConverter converter(&tavdir, &localdir, &machine.getLog());
        converter.convert(path.c_str(), hostPath);
        if (newName) {
            // A new name that is another file's alias would make the device's name for that
            // file mean two files.
            std::string rest;
            std::string dir;
            std::string name;
            tavdir.getRestPath(path.c_str(), rest);
            tavdir.splitDirFile(rest.c_str(), dir, name);
            localdir.caseConvertion(name);
            // Without a slash, npos + 1 is 0 and the whole path is the name. Both names get the
            // same case conversion before they are compared. If a program's NEW.TXT were mapped to
            // /d/other.txt, the two would differ and the call would end with access denied.
            std::string hostName = hostPath.substr(hostPath.rfind('/') + 1);
            localdir.caseConvertion(hostName);
            if (!name.empty() && hostName != name) {
                return accessDenied;
            }
        }
    } catch (const DirectoryConverterException&) {
        return pathNotFound;
    } catch (const DirectoryException&) {
        return pathNotFound;
    }
    return 0;
}

// A symbolic link is not followed and so never counts as open. The match is by device and inode,
// so a second name of an open file is recognised.
bool DosIntr::isOpenFile(const std::string& hostPath) const {
    struct stat st {};
    return ::lstat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           machine.getFDMgr().isOpen(st.st_dev, st.st_ino);
}

bool DosIntr::holdsCurrentDirectory(const std::string& hostPath) const {
    std::string root;
    localdir.getReplacePath(root);
    // The root is refused whatever the current directory is, even if that cannot be converted
    // below.
    if (hostPath == root) {
        return true;
    }
    std::string current;
    std::string currentHost;
    tavdir.getdir(current);
    try {
        DirectoryConverter(&tavdir, &localdir, &machine.getLog())
            .convert(current.c_str(), currentHost);
    } catch (const DirectoryConverterException&) {
        return false;
    }
    // The directories above the current one count as well. The added slash keeps whole names
    // apart: with /r/abc current, /r matches but /r/ab does not.
    return currentHost == hostPath || currentHost.rfind(hostPath + "/", 0) == 0;
}

void DosIntr::dos_seldrv(X86Reg& r) {
    // AL is the number of drives; the drive asked for is not looked at.
    r.write_AL(1);
}

void DosIntr::dos_getcdrvno(X86Reg& r) {
    r.write_AL(0);
}

void DosIntr::dos_setdta(X86Reg& r) {
    machine.setDtaAddress(X86Reg::farAddress(r.read_DS(), r.read_DX()));
}

void DosIntr::dos_getdta(X86Reg& r) {
    const unsigned long dta = machine.getDtaAddress();
    // The address is split at bit 16 and cut to 24 bits: 0x054321 gives ES 0x05 and BX 0x4321.
    r.write_ES(static_cast<uint16_t>((dta >> 16) & 0xFF));
    r.write_BX(static_cast<uint16_t>(dta & 0xFFFF));
}

void DosIntr::dos_get_psp(X86Reg& r) {
    const unsigned long psp = machine.getPspAddress();
    // Split in the same way as in dos_getdta.
    r.write_ES(static_cast<uint16_t>((psp >> 16) & 0xFF));
    r.write_BX(static_cast<uint16_t>(psp & 0xFFFF));
}

void DosIntr::dos_getdate(X86Reg& r) {
    const std::tm now = machine.getLocalTime();
    // tm_year counts from 1900 and tm_mon from 0, so March 2024 arrives as 124 and 2 and leaves as
    // 2024 and 3. tm_wday needs no change, as both sides count from Sunday as 0.
    r.write_CX(static_cast<uint16_t>(now.tm_year + 1900));
    r.write_DH(static_cast<uint8_t>(now.tm_mon + 1));
    r.write_DL(static_cast<uint8_t>(now.tm_mday));
    r.write_AL(static_cast<uint8_t>(now.tm_wday));
}

void DosIntr::dos_gettime(X86Reg& r) {
    const std::tm now = machine.getLocalTime();
    r.write_CH(static_cast<uint8_t>(now.tm_hour));
    r.write_CL(static_cast<uint8_t>(now.tm_min));
    r.write_DH(static_cast<uint8_t>(now.tm_sec));
    // std::tm has no fraction of a second, so the hundredths are 0.
    r.write_DL(0);
}

void DosIntr::dos_dfspace(X86Reg& r) {
    const uint8_t drive = r.read_DL();
    if (drive != 0 && drive != 2) {
        // A refused drive is marked by 0xFFFF in AX; this handler does not touch carry.
        r.write_AX(0xFFFF);
        return;
    }
    std::string root;
    localdir.getReplacePath(root);
    struct statvfs vfs {};
    uint64_t freeBytes = 0;
    uint64_t totalBytes = 0;
    // If the host call fails, both sizes stay 0 and the program sees a disk without space.
    if (::statvfs(root.c_str(), &vfs) == 0) {
        freeBytes = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
        totalBytes = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;
    }
    // Clusters of 512-byte sectors, as large as it takes for the disk to fit 16 bits; what
    // still does not fit is clamped.
    constexpr uint64_t sectorSize = 512;
    uint64_t sectors = 8;
    // For 1 GiB, 8 sectors give 262144 clusters, 16 give 131072 and 32 give 65536, still one too
    // many; 64 give 32768, so AX is 64 and DX 32768. The stop at 0x8000 keeps the sector count
    // itself within 16 bits.
    while (totalBytes / (sectors * sectorSize) > 0xFFFF && sectors < 0x8000) {
        sectors *= 2;
    }
    const uint64_t cluster = sectors * sectorSize;
    r.write_AX(static_cast<uint16_t>(sectors));
    r.write_BX(static_cast<uint16_t>(std::min<uint64_t>(freeBytes / cluster, 0xFFFF)));
    r.write_CX(static_cast<uint16_t>(sectorSize));
    r.write_DX(static_cast<uint16_t>(std::min<uint64_t>(totalBytes / cluster, 0xFFFF)));
}

void DosIntr::dos_mkdir(X86Reg& r) {
    std::string host;
    uint16_t code = toHostPath(X86Reg::farAddress(r.read_DS(), r.read_SI()), host, true);
    if (code == 0 && ::mkdir(host.c_str(), 0755) != 0) {
        // mkdir reports ENOENT for a missing parent, so the answer is 3 without a look at the
        // directory.
        code = errno == ENOENT ? pathNotFound : doserror::fromErrno(errno, accessDenied);
        // DOS answers an existing name with access denied.
        code = code == doserror::fileExists ? accessDenied : code;
    }
    if (code != 0) {
        error(r, code);
        return;
    }
    r.write_CFLAG(0);
}

void DosIntr::dos_rmdir(X86Reg& r) {
    std::string host;
    uint16_t code = toHostPath(X86Reg::farAddress(r.read_DS(), r.read_SI()), host, false);
    // Never the virtual root, nor a directory the device stands in.
    if (code == 0 && holdsCurrentDirectory(host)) {
        code = accessDenied;
    }
    if (code == 0 && ::rmdir(host.c_str()) != 0) {
        // A directory that still has content gives ENOTEMPTY, which fromErrno turns into access
        // denied.
        code = errno == ENOENT ? pathNotFound : doserror::fromErrno(errno, accessDenied);
    }
    if (code != 0) {
        error(r, code);
        return;
    }
    r.write_CFLAG(0);
}

void DosIntr::dos_chdir(X86Reg& r) {
    std::string path;
    // An unreadable path and one that tavdir refuses get the same code; the path goes to tavdir in
    // its device form.
    if (!readString(X86Reg::farAddress(r.read_DS(), r.read_DX()), path) ||
        tavdir.chdir(path.c_str()) != 0) {
        error(r, pathNotFound);
        return;
    }
    r.write_CFLAG(0);
}

void DosIntr::dos_getcdir(X86Reg& r) {
    std::string current;
    tavdir.getdir(current);
    const std::string path = current.substr(2); // after the drive and the colon
    const unsigned long buffer = X86Reg::farAddress(r.read_DS(), r.read_SI());
    // The buffer is 64 bytes, and no more than device RAM has left.
    const std::size_t room = buffer < memory.getSize()
                                 ? std::min<std::size_t>(cdirBufferSize, memory.getSize() - buffer)
                                 : 0;
    // Not even the NUL fits, and room - 1 below would wrap round.
    if (room == 0) {
        r.write_CFLAG(0);
        return;
    }
    // Cut at a character boundary so that the buffer holds whole characters and its NUL.
    std::size_t length = 0;
    while (length < path.size()) {
        const std::size_t n = CesSjis::checkChar(path.c_str() + length);
        // One byte is kept for the NUL. With room 64 and 62 bytes taken, a two-byte character
        // would reach 64, so it is left out whole and the NUL goes to offset 62.
        if (length + n > room - 1) {
            break;
        }
        length += n;
    }
    for (std::size_t i = 0; i < length; ++i) {
        memory.write8(buffer + i, static_cast<unsigned char>(path[i]));
    }
    memory.write8(buffer + length, 0);
    r.write_CFLAG(0);
}

void DosIntr::dos_exit(X86Reg& r, Register* regs) {
    // Stored before the callback runs, so the exit code is already in place then.
    regs->d0 = r.read_AL();
    if (exitProgram) {
        exitProgram();
    }
}

void DosIntr::dos_delete(X86Reg& r) {
    std::string host;
    const uint16_t code = toHostPath(X86Reg::farAddress(r.read_DS(), r.read_DX()), host, false);
    if (code != 0) {
        error(r, code);
        return;
    }
    struct stat st {};
    // The name itself is examined, so a symbolic link is refused below just as a directory is.
    if (::lstat(host.c_str(), &st) != 0) {
        error(r, hostError(errno, host));
        return;
    }
    // A file the device holds open stays, as with DOS file sharing: its writes must not go
    // into a file that no longer exists.
    if (!S_ISREG(st.st_mode) || isOpenFile(host)) {
        error(r, accessDenied);
        return;
    }
    if (::unlink(host.c_str()) != 0) {
        error(r, hostError(errno, host));
        return;
    }
    r.write_CFLAG(0);
}

void DosIntr::dos_rename(X86Reg& r) {
    std::string from;
    std::string to;
    uint16_t code = toHostPath(X86Reg::farAddress(r.read_DS(), r.read_DX()), from, false);
    if (code == 0) {
        // The target is converted only when the source passed, so the source's error is the one
        // reported. Only the target is checked as a new name.
        code = toHostPath(X86Reg::farAddress(r.read_ES(), r.read_DI()), to, true);
    }
    if (code != 0) {
        error(r, code);
        return;
    }
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0) {
        error(r, hostError(errno, from));
        return;
    }
    // Renaming the current directory or one above it would leave the device in a path that no
    // longer exists. An open file keeps its name too, as in dos_delete.
    if (holdsCurrentDirectory(from) || holdsCurrentDirectory(to) || isOpenFile(from)) {
        error(r, accessDenied);
        return;
    }
    // DOS never replaces an existing name.
    if (renameNoReplace(from, to) != 0) {
        const uint16_t failed = doserror::fromErrno(errno, accessDenied);
        // fromErrno leaves errno alone, so it still holds the rename's error. lstat has just found
        // the source, so ENOENT points to the target's directory and gives 3. An existing target
        // is reported as 5, not as 0x50.
        error(r, errno == ENOENT                  ? pathNotFound
                 : failed == doserror::fileExists ? accessDenied
                                                  : failed);
        return;
    }
    r.write_CFLAG(0);
}
