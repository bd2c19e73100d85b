#pragma once

#include "log/log.h"
#include "ravuz/ravuz_findfile.h"
#include "ravuz/servicegroup.h"

#include <ctime>
#include <functional>
#include <memory>
#include <string>

class FDMgr;
class MemoryForInside;
class TavikoDirectory;
class UnixDirectory;
class X86Reg;
struct Register;

// What RAVuz needs of its machine. The machine implements it once; every thread's DosIntr
// shares its handle table, searches, directories and DTA.
class DosMachine {
public:
    virtual ~DosMachine() = default;

    // Device RAM at absolute addresses.
    virtual MemoryForInside& getDosMemory() = 0;
    virtual TavikoDirectory& getTavikoDirectory() = 0;
    // The virtual root.
    virtual UnixDirectory& getLocalDirectory() = 0;
    virtual FDMgr& getFDMgr() = 0;
    virtual FindFileTable& getFindFileTable() = 0;
    virtual unsigned long getDtaAddress() const = 0;
    virtual void setDtaAddress(unsigned long address) = 0;
    virtual unsigned long getPspAddress() const = 0;
    // The machine's log; a stand-in machine logs to the process's.
    virtual Log& getLog() { return *Log::getInstance(); }
    // The device's calendar time, for dos_getdate and dos_gettime.
    virtual std::tm getLocalTime() const = 0;
    // A new host search of pattern (a host path below the virtual root); null when none
    // could be made.
    virtual std::unique_ptr<SDFindFile> createSDFindFile(const char* pattern,
                                                         unsigned char attrib) = 0;
};

// The RAVuz file services of one device thread.
class DosIntr : public ServiceGroup {
public:
    // exitProgram ends the calling thread and, with it, the program (dos_exit).
    DosIntr(DosMachine& machine, std::function<void()> exitProgram);

    // Serves the call whose register image a0 points to.
    void callDosIntr(Register* regs) override;

    static bool isLocalFileExist(const char* hostPath);

private:
    void dos_seldrv(X86Reg& r);
    void dos_getcdrvno(X86Reg& r);
    void dos_setdta(X86Reg& r);
    void dos_getdate(X86Reg& r);
    void dos_gettime(X86Reg& r);
    void dos_getdta(X86Reg& r);
    void dos_dfspace(X86Reg& r);
    void dos_mkdir(X86Reg& r);
    void dos_rmdir(X86Reg& r);
    void dos_chdir(X86Reg& r);
    void dos_create(X86Reg& r);
    void dos_crnew(X86Reg& r);
    void dos_open(X86Reg& r);
    void dos_close(X86Reg& r);
    void dos_read(X86Reg& r);
    void dos_write(X86Reg& r);
    void dos_delete(X86Reg& r);
    void dos_seek(X86Reg& r);
    void dos_getcdir(X86Reg& r);
    void dos_exit(X86Reg& r, Register* regs);
    void dos_find_first(X86Reg& r);
    void dos_find_next(X86Reg& r);
    void dos_rename(X86Reg& r);
    void dos_get_psp(X86Reg& r);

    // The NUL-terminated device string at address; false when it does not end before the end
    // of device RAM.
    bool readString(unsigned long address, std::string& text) const;
    // The host path of the device path at address: 0, or the DOS code when it cannot be read
    // or converted, or when newName and it names another file's alias.
    uint16_t toHostPath(unsigned long address, std::string& hostPath, bool newName) const;
    // Whether a handle of this machine holds the regular file at hostPath.
    bool isOpenFile(const std::string& hostPath) const;
    // The DOS code for the host error err on hostPath.
    static uint16_t hostError(int err, const std::string& hostPath);
    // Whether hostPath is the virtual root or holds the device's current directory.
    bool holdsCurrentDirectory(const std::string& hostPath) const;
    void createFile(X86Reg& r, bool exclusive);
    void error(X86Reg& r, uint16_t code);

    DosMachine& machine;
    MemoryForInside& memory;
    TavikoDirectory& tavdir;
    UnixDirectory& localdir;
    std::function<void()> exitProgram;
};
