// RAVuz handle-based file functions and the directory search.
#include "ravuz/fdmgr.h"
#include "ravuz/ravuz.h"
#include "ravuz/x86reg.h"

#include "main/throwable.h"
#include "memory/memoryinside.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint16_t fileNotFound = 2;
constexpr uint16_t pathNotFound = 3;
constexpr uint16_t invalidFunction = 1;
constexpr uint16_t invalidAccess = 0x0C;
constexpr uint16_t fileExists = 0x50;

// A stream over a host file opened with flags, or null (the descriptor is not leaked).
FDMgr::File openFile(const std::string& host, int flags, const char* mode) {
    const int fd = ::open(host.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) {
        return nullptr;
    }
    FDMgr::File fp(::fdopen(fd, mode));
    if (fp == nullptr) {
        ::close(fd);
    }
    return fp;
}

// A host pointer to count bytes at device address, cut at the end of device RAM; null when
// the address lies beyond it.
unsigned char* deviceBuffer(MemoryForInside& memory, unsigned long address, std::size_t& count) {
    unsigned long available = 0;
    try {
        unsigned char* p = memory.getArrayPointer(address, &available);
        count = std::min<std::size_t>(count, available);
        return p;
    } catch (const MemoryBoundaryException&) {
        count = 0;
        return nullptr;
    }
}

} // namespace

void DosIntr::createFile(X86Reg& r, bool exclusive) {
    std::string host;
    if (!toHostPath(X86Reg::farAddress(r.read_DS(), r.read_DX()), host, true)) {
        error(r, pathNotFound);
        return;
    }
    if (exclusive && isLocalFileExist(host.c_str())) {
        error(r, fileExists);
        return;
    }
    FDMgr& fd = machine.getFDMgr();
    // A full table must not cost the file its content.
    if (fd.isFull()) {
        error(r, pathNotFound);
        return;
    }
    const int flags = O_RDWR | O_CREAT | (exclusive ? O_EXCL : O_TRUNC);
    FDMgr::File fp = openFile(host, flags, "w+b");
    if (fp == nullptr) {
        error(r, exclusive && errno == EEXIST && isLocalFileExist(host.c_str()) ? fileExists
                                                                                : pathNotFound);
        return;
    }
    const int handle = fd.addFD(std::move(fp));
    if (handle < 0) {
        error(r, pathNotFound);
        return;
    }
    r.write_AX(static_cast<uint16_t>(handle));
    r.write_CFLAG(0);
}

void DosIntr::dos_create(X86Reg& r) {
    createFile(r, false);
}

void DosIntr::dos_crnew(X86Reg& r) {
    createFile(r, true);
}

void DosIntr::dos_open(X86Reg& r) {
    static const struct {
        int flags;
        const char* mode;
    } open_mode[] = {{O_RDONLY, "rb"}, {O_WRONLY, "wb"}, {O_RDWR, "r+b"}};
    const uint8_t access = r.read_AL();
    if (access > 2) {
        error(r, invalidAccess);
        return;
    }
    std::string host;
    if (!toHostPath(X86Reg::farAddress(r.read_DS(), r.read_DX()), host, false) ||
        !isLocalFileExist(host.c_str())) {
        error(r, fileNotFound);
        return;
    }
    FDMgr& fd = machine.getFDMgr();
    // fdopen with "wb" does not truncate: the descriptor was opened without O_TRUNC.
    FDMgr::File fp =
        fd.isFull() ? nullptr : openFile(host, open_mode[access].flags, open_mode[access].mode);
    const int handle = fp != nullptr ? fd.addFD(std::move(fp)) : -1;
    if (handle < 0) {
        error(r, fileExists);
        return;
    }
    r.write_AX(static_cast<uint16_t>(handle));
    r.write_CFLAG(0);
}

void DosIntr::dos_close(X86Reg& r) {
    r.write_CFLAG(machine.getFDMgr().delFD(r.read_BX()) ? 0 : 1);
}

void DosIntr::dos_read(X86Reg& r) {
    FDMgr& fd = machine.getFDMgr();
    const uint16_t handle = r.read_BX();
    std::FILE* fp = fd.getFP(handle);
    if (fp == nullptr) {
        r.write_CFLAG(1);
        return;
    }
    std::size_t count = r.read_CX();
    unsigned char* buffer =
        deviceBuffer(memory, X86Reg::farAddress(r.read_DS(), r.read_DX()), count);
    std::size_t done = 0;
    if (buffer != nullptr && count > 0) {
        done = std::fread(buffer, 1, count, fp);
        std::clearerr(fp);
        fd.setLastWasRead(handle, true);
    }
    r.write_AX(static_cast<uint16_t>(done));
    r.write_CFLAG(done == 0 ? 1 : 0);
}

void DosIntr::dos_write(X86Reg& r) {
    FDMgr& fd = machine.getFDMgr();
    const uint16_t handle = r.read_BX();
    std::FILE* fp = fd.getFP(handle);
    if (fp == nullptr) {
        r.write_CFLAG(1);
        return;
    }
    std::size_t count = r.read_CX();
    const unsigned char* buffer =
        deviceBuffer(memory, X86Reg::farAddress(r.read_DS(), r.read_DX()), count);
    std::size_t done = 0;
    if (buffer != nullptr && count > 0) {
        if (fd.lastWasRead(handle)) {
            std::fseek(fp, 0, SEEK_CUR); // streams need a positioning call between
        }
        fd.setLastWasRead(handle, false);
        done = std::fwrite(buffer, 1, count, fp);
        // Written through at once: nothing is left in a buffer for a crash or a signal to
        // lose, and a full disk is reported now rather than at close.
        if (std::fflush(fp) != 0) {
            done = 0;
        }
        std::clearerr(fp);
    }
    r.write_AX(static_cast<uint16_t>(done));
    r.write_CFLAG(done == 0 ? 1 : 0);
}

void DosIntr::dos_seek(X86Reg& r) {
    static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    FDMgr& fd = machine.getFDMgr();
    const uint16_t handle = r.read_BX();
    std::FILE* fp = fd.getFP(handle);
    if (fp == nullptr) {
        r.write_CFLAG(1);
        return;
    }
    const uint8_t origin = r.read_AL();
    if (origin > 2) {
        error(r, invalidFunction);
        return;
    }
    const auto offset =
        static_cast<int32_t>(static_cast<uint32_t>(r.read_CX()) << 16 | r.read_DX());
    const off_t before = ::ftello(fp);
    if (::fseeko(fp, offset, whence[origin]) != 0) {
        r.write_CFLAG(1);
        return;
    }
    fd.setLastWasRead(handle, false);
    const off_t position = ::ftello(fp);
    // DX:AX holds 32 bits: a position beyond them is refused and the old one kept.
    if (position < 0 || position > static_cast<off_t>(0xFFFFFFFF)) {
        if (before >= 0) {
            ::fseeko(fp, before, SEEK_SET);
        }
        r.write_CFLAG(1);
        return;
    }
    r.write_DX(static_cast<uint16_t>(position >> 16));
    r.write_AX(static_cast<uint16_t>(position & 0xFFFF));
    r.write_CFLAG(0);
}

void DosIntr::dos_find_first(X86Reg& r) {
    std::string host;
    if (!toHostPath(X86Reg::farAddress(r.read_DS(), r.read_DX()), host, false)) {
        error(r, pathNotFound);
        return;
    }
    FindFileTable& table = machine.getFindFileTable();
    const unsigned long dta = machine.getDtaAddress();
    table.release(static_cast<uint32_t>(memory.read32(dta + dta_t::referenceOffset)));
    memory.write32(dta + dta_t::referenceOffset, 0);
    std::unique_ptr<SDFindFile> search = machine.createSDFindFile(host.c_str(), r.read_CL());
    if (search == nullptr) {
        error(r, fileNotFound);
        return;
    }
    SDFindFile* s = search.get();
    memory.write32(dta + dta_t::referenceOffset, table.add(std::move(search)));
    const int result = s->findFirst();
    if (result != 0) {
        error(r, static_cast<uint16_t>(result));
        return;
    }
    s->getDta().store(memory, dta);
    r.write_AX(0);
    r.write_CFLAG(0);
}

void DosIntr::dos_find_next(X86Reg& r) {
    const unsigned long dta = machine.getDtaAddress();
    SDFindFile* s = machine.getFindFileTable().find(
        static_cast<uint32_t>(memory.read32(dta + dta_t::referenceOffset)));
    if (s == nullptr) {
        error(r, pathNotFound);
        return;
    }
    const int result = s->findNext();
    if (result != 0) {
        error(r, static_cast<uint16_t>(result));
        return;
    }
    s->getDta().store(memory, dta);
    r.write_AX(0);
    r.write_CFLAG(0);
}
