#include "ravuz/ravuz.h"

#include "cpu/register.h"
#include "directory/cessjis.h"
#include "directory/directoryconverter.h"
#include "directory/tavikodirectory.h"
#include "directory/unixdirectory.h"
#include "log/log.h"
#include "main/throwable.h"
#include "memory/memoryinside.h"
#include "ravuz/x86reg.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// DOS error codes.
constexpr uint16_t fileNotFound = 2;
constexpr uint16_t pathNotFound = 3;
constexpr uint16_t accessDenied = 5;

// The buffer a DOS program gives dos_getcdir.
constexpr std::size_t cdirBufferSize = 64;

// The DOS code for a name that lstat did not find: 2 when its directory exists, else 3.
uint16_t missingCode(const std::string& host, int err) {
    if (err != ENOENT) {
        return pathNotFound;
    }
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
    if (errno != EINVAL && errno != ENOSYS) {
        return -1;
    }
    // A file system without the flag: checked, then renamed.
    struct stat st {};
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
    X86Reg r(memory, regs->a0);
    const unsigned long ah = r.read_AH();
    Log::getInstance()->output(-1, "RAVuz interrupt no.0x%lx\n", ah);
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
        Log::getInstance()->output(1, "Velmo doesn't support this RAVuz intterupt no.0x%lx\n", ah);
        break;
    }
}

bool DosIntr::isLocalFileExist(const char* hostPath) {
    struct stat st {};
    return ::stat(hostPath, &st) == 0 && S_ISREG(st.st_mode);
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
    const void* end = std::memchr(p, '\0', available);
    if (end == nullptr) {
        return false;
    }
    text.assign(reinterpret_cast<const char*>(p), static_cast<const unsigned char*>(end) - p);
    return true;
}

bool DosIntr::toHostPath(unsigned long address, std::string& hostPath, bool newName) const {
    std::string path;
    if (!readString(address, path)) {
        return false;
    }
    if (newName && !tavdir.isValidNewPath(path.c_str())) {
        return false;
    }
    try {
        const DirectoryConverter converter(&tavdir, &localdir);
        converter.convert(path.c_str(), hostPath);
    } catch (const DirectoryConverterException&) {
        return false;
    }
    return true;
}

bool DosIntr::holdsCurrentDirectory(const std::string& hostPath) const {
    std::string root;
    localdir.getReplacePath(root);
    if (hostPath == root) {
        return true;
    }
    std::string current;
    std::string currentHost;
    tavdir.getdir(current);
    try {
        DirectoryConverter(&tavdir, &localdir).convert(current.c_str(), currentHost);
    } catch (const DirectoryConverterException&) {
        return false;
    }
    return currentHost == hostPath || currentHost.rfind(hostPath + "/", 0) == 0;
}

void DosIntr::dos_seldrv(X86Reg& r) {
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
    r.write_ES(static_cast<uint16_t>((dta >> 16) & 0xFF));
    r.write_BX(static_cast<uint16_t>(dta & 0xFFFF));
}

void DosIntr::dos_get_psp(X86Reg& r) {
    const unsigned long psp = machine.getPspAddress();
    r.write_ES(static_cast<uint16_t>((psp >> 16) & 0xFF));
    r.write_BX(static_cast<uint16_t>(psp & 0xFFFF));
}

void DosIntr::dos_getdate(X86Reg& r) {
    const std::tm now = machine.getLocalTime();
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
    r.write_DL(0);
}

void DosIntr::dos_dfspace(X86Reg& r) {
    const uint8_t drive = r.read_DL();
    if (drive != 0 && drive != 2) {
        r.write_AX(0xFFFF);
        return;
    }
    r.write_AX(8);
    r.write_BX(480);
    r.write_CX(512);
    r.write_DX(480);
}

void DosIntr::dos_mkdir(X86Reg& r) {
    std::string host;
    const bool made = toHostPath(X86Reg::farAddress(r.read_DS(), r.read_SI()), host, true) &&
                      ::mkdir(host.c_str(), 0755) == 0;
    r.write_CFLAG(made ? 0 : 1);
}

void DosIntr::dos_rmdir(X86Reg& r) {
    std::string host;
    // Never the virtual root, nor a directory the device stands in.
    const bool removed = toHostPath(X86Reg::farAddress(r.read_DS(), r.read_SI()), host, false) &&
                         !holdsCurrentDirectory(host) && ::rmdir(host.c_str()) == 0;
    r.write_CFLAG(removed ? 0 : 1);
}

void DosIntr::dos_chdir(X86Reg& r) {
    std::string path;
    const bool moved = readString(X86Reg::farAddress(r.read_DS(), r.read_DX()), path) &&
                       tavdir.chdir(path.c_str()) == 0;
    r.write_CFLAG(moved ? 0 : 1);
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
    if (room == 0) {
        r.write_CFLAG(0);
        return;
    }
    // Cut at a character boundary so that the buffer holds whole characters and its NUL.
    std::size_t length = 0;
    while (length < path.size()) {
        const std::size_t n = CesSjis::checkChar(path.c_str() + length);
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
    regs->d0 = r.read_AL();
    if (exitProgram) {
        exitProgram();
    }
}

void DosIntr::dos_delete(X86Reg& r) {
    std::string host;
    if (!toHostPath(X86Reg::farAddress(r.read_DS(), r.read_DX()), host, false)) {
        error(r, pathNotFound);
        return;
    }
    struct stat st {};
    if (::lstat(host.c_str(), &st) != 0) {
        error(r, missingCode(host, errno));
        return;
    }
    if (!S_ISREG(st.st_mode) || ::unlink(host.c_str()) != 0) {
        error(r, accessDenied);
        return;
    }
    r.write_CFLAG(0);
}

void DosIntr::dos_rename(X86Reg& r) {
    std::string from;
    std::string to;
    if (!toHostPath(X86Reg::farAddress(r.read_DS(), r.read_DX()), from, false) ||
        !toHostPath(X86Reg::farAddress(r.read_ES(), r.read_DI()), to, true)) {
        error(r, pathNotFound);
        return;
    }
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0) {
        error(r, missingCode(from, errno));
        return;
    }
    if (holdsCurrentDirectory(from) || holdsCurrentDirectory(to)) {
        error(r, accessDenied);
        return;
    }
    // DOS never replaces an existing name.
    if (renameNoReplace(from, to) != 0) {
        error(r, errno == ENOENT ? pathNotFound : accessDenied);
        return;
    }
    r.write_CFLAG(0);
}
