// RAVuz handle-based file functions and the directory search.
#include "ravuz/doserror.h"
#include "ravuz/fdmgr.h"
#include "ravuz/ravuz.h"
#include "ravuz/x86reg.h"

#include "base/throwable.h"
#include "memory/memoryinside.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A host pointer to count bytes at device address, cut at the end of device RAM; null when
// the address lies beyond it.
unsigned char* deviceBuffer(MemoryForInside& memory, unsigned long address, std::size_t& count) {
    unsigned long available = 0;
    // getArrayPointer throws for an address outside device RAM; turning that into null with a
    // count of 0 lets dos_read and dos_write treat it as nothing to move.
    try {
        unsigned char* p = memory.getArrayPointer(address, &available);
        // With 0x80 bytes of RAM left, a request for 0x200 shrinks to 0x80, so the host call
        // cannot run past the array.
        count = std::min<std::size_t>(count, available);
        return p;
    } catch (const MemoryBoundaryException&) {
        count = 0;
        return nullptr;
    }
}

// Bytes moved by read(2) or write(2) until count, the end of the file or an error; err holds
// the error that stopped it (0 for none).
template <typename Transfer>
std::size_t transferAll(Transfer transfer, std::size_t count, int& err) {
    std::size_t done = 0;
    err = 0;
    while (done < count) {
        // The transfer gets the offset already reached and the bytes still missing, so a short
        // read or write carries on where it stopped.
        const ssize_t n = transfer(done, count - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            // A signal interrupted the call before it moved anything; the same range is tried
            // again.
            continue;
        } else {
            // A result of 0 is not an error and leaves err at 0, which is how callers tell the end
            // of a file from a failure.
            err = n < 0 ? errno : 0;
            break;
        }
    }
    return done;
}

} // namespace

void DosIntr::createFile(X86Reg& r, bool exclusive) {
    std::string host;
    const uint16_t code = toHostPath(X86Reg::farAddress(r.read_DS(), r.read_DX()), host, true);
    if (code != 0) {
        error(r, code);
        return;
    }
    // O_EXCL makes dos_crnew fail on a name that exists, where dos_create empties the existing
    // file through O_TRUNC.
    const int flags = O_RDWR | O_CREAT | (exclusive ? O_EXCL : O_TRUNC);
    const int handle = machine.getFDMgr().open(host, flags);
    if (handle < 0) {
        error(r, hostError(errno, host));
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
    static const int open_mode[] = {O_RDONLY, O_WRONLY, O_RDWR};
    const uint8_t access = r.read_AL();
    // AL is the index into open_mode, so a value above 2 must be refused before the lookup.
    if (access > 2) {
        error(r, doserror::invalidAccess);
        return;
    }
    std::string host;
    const uint16_t code = toHostPath(X86Reg::farAddress(r.read_DS(), r.read_DX()), host, false);
    if (code != 0) {
        error(r, code);
        return;
    }
    // The type is checked before opening because the host would open a directory for reading; a
    // directory is reported as a missing file instead.
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0) {
        error(r, hostError(errno, host));
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        error(r, doserror::fileNotFound);
        return;
    }
    const int handle = machine.getFDMgr().open(host, open_mode[access]);
    if (handle < 0) {
        error(r, hostError(errno, host));
        return;
    }
    r.write_AX(static_cast<uint16_t>(handle));
    r.write_CFLAG(0);
}

void DosIntr::dos_close(X86Reg& r) {
    if (!machine.getFDMgr().delFD(r.read_BX())) {
        error(r, doserror::invalidHandle);
        return;
    }
    r.write_CFLAG(0);
}

void DosIntr::dos_read(X86Reg& r) {
    // BX carries the program's handle; the table turns it into the host descriptor that read(2)
    // needs.
    const int fd = machine.getFDMgr().getFD(r.read_BX());
    if (fd < 0) {
        error(r, doserror::invalidHandle);
        return;
    }
    // CX is 16 bits wide, so the number of bytes moved fits back into AX.
    std::size_t count = r.read_CX();
    unsigned char* buffer =
        deviceBuffer(memory, X86Reg::farAddress(r.read_DS(), r.read_DX()), count);
    int err = 0;
    std::size_t done = 0;
    if (buffer != nullptr && count > 0) {
        done = transferAll(
            [&](std::size_t at, std::size_t n) { return ::read(fd, buffer + at, n); }, count, err);
    }
    // An error counts only if nothing was moved: 100 bytes read before a failure are returned as
    // AX 100 with CFLAG 0.
    if (done == 0 && err != 0) {
        error(r, doserror::fromErrno(err, doserror::accessDenied));
        return;
    }
    // End of file and a count of 0 read nothing without an error.
    r.write_AX(static_cast<uint16_t>(done));
    // A zero count sets CFLAG but leaves AX at 0 instead of an error code.
    r.write_CFLAG(done == 0 ? 1 : 0);
}

void DosIntr::dos_write(X86Reg& r) {
    const int fd = machine.getFDMgr().getFD(r.read_BX());
    if (fd < 0) {
        error(r, doserror::invalidHandle);
        return;
    }
    std::size_t count = r.read_CX();
    const unsigned char* buffer =
        deviceBuffer(memory, X86Reg::farAddress(r.read_DS(), r.read_DX()), count);
    int err = 0;
    std::size_t done = 0;
    if (buffer != nullptr && count > 0) {
        // Straight to the descriptor: the count reported is what the file holds, and the
        // position moves by exactly that much.
        done = transferAll(
            [&](std::size_t at, std::size_t n) { return ::write(fd, buffer + at, n); }, count, err);
    }
    if (done == 0 && err != 0) {
        error(r, doserror::fromErrno(err, doserror::accessDenied));
        return;
    }
    // A write that stopped part-way reports its short count as a success, as DOS does on a
    // full disk.
    r.write_AX(static_cast<uint16_t>(done));
    r.write_CFLAG(done == 0 ? 1 : 0);
}

void DosIntr::dos_seek(X86Reg& r) {
    static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    const int fd = machine.getFDMgr().getFD(r.read_BX());
    if (fd < 0) {
        error(r, doserror::invalidHandle);
        return;
    }
    const uint8_t origin = r.read_AL();
    if (origin > 2) {
        error(r, doserror::invalidFunction);
        return;
    }
    // CX:DX is a signed distance: CX 0xFFFF with DX 0xFFF6 is -10, which with origin 2 lands ten
    // bytes before the end.
    const auto offset =
        static_cast<int32_t>(static_cast<uint32_t>(r.read_CX()) << 16 | r.read_DX());
    // Noted before the move, since lseek has already changed the position by the time the result
    // can be checked.
    const off_t before = ::lseek(fd, 0, SEEK_CUR);
    const off_t position = ::lseek(fd, offset, whence[origin]);
    if (position < 0) {
        error(r, doserror::invalidFunction);
        return;
    }
    // DX:AX holds 32 bits: a position beyond them is refused and the old one kept.
    if (position > static_cast<off_t>(0xFFFFFFFF)) {
        if (before >= 0) {
            ::lseek(fd, before, SEEK_SET);
        }
        error(r, doserror::invalidFunction);
        return;
    }
    // Position 0x12345 comes back as DX 1 and AX 0x2345.
    r.write_DX(static_cast<uint16_t>(position >> 16));
    r.write_AX(static_cast<uint16_t>(position & 0xFFFF));
    r.write_CFLAG(0);
}

void DosIntr::dos_find_first(X86Reg& r) {
    std::string host;
    // Whatever code toHostPath gives, the program sees pathNotFound.
    if (toHostPath(X86Reg::farAddress(r.read_DS(), r.read_DX()), host, false) != 0) {
        error(r, doserror::pathNotFound);
        return;
    }
    FindFileTable& table = machine.getFindFileTable();
    const unsigned long dta = machine.getDtaAddress();
    // Starting again in the same DTA drops the search it named, so repeated searches do not pile
    // up in the table. The reference is then zeroed, so that if no new search can be made,
    // dos_find_next finds none.
    table.release(static_cast<uint32_t>(memory.read32(dta + dta_t::referenceOffset)));
    memory.write32(dta + dta_t::referenceOffset, 0);
    std::unique_ptr<SDFindFile> search = machine.createSDFindFile(host.c_str(), r.read_CL());
    if (search == nullptr) {
        error(r, doserror::fileNotFound);
        return;
    }
    // Ownership moves into the table on the next line; the plain pointer stays good because
    // nothing is released before this call returns.
    SDFindFile* s = search.get();
    memory.write32(dta + dta_t::referenceOffset, table.add(std::move(search)));
    // The search is registered before its first step, so it stays in the table under the DTA's
    // reference even when no entry matches. A non-zero result is passed on as the DOS code.
    const int result = s->first();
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
    // The search is looked up from the current DTA on each call, so a program can interleave
    // searches by switching DTAs.
    SDFindFile* s = machine.getFindFileTable().find(
        static_cast<uint32_t>(memory.read32(dta + dta_t::referenceOffset)));
    // This covers a zeroed reference, one the program overwrote, and a search the table released
    // to make room.
    if (s == nullptr) {
        error(r, doserror::pathNotFound);
        return;
    }
    const int result = s->next();
    if (result != 0) {
        error(r, static_cast<uint16_t>(result));
        return;
    }
    // Reached only after a successful step, so a failed one leaves the previous entry in the DTA.
    s->getDta().store(memory, dta);
    r.write_AX(0);
    r.write_CFLAG(0);
}
