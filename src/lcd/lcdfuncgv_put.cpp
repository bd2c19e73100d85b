/*
 * Finds the image bytes and how many remain from that address, in ROM or in RAM, then has the
 * display draw them within that limit.
 */
#include "lcd/lcdfuncgv_put.h"

#include "base/throwable.h"
#include "lcd/cmlcd.h"
#include "log/log.h"
#include "memory/memory.h"
#include "memory/rommmp.h"

int LcdFuncGv_put::callLcdFunc() {
    const unsigned long address = a24(6);
    try {
        const unsigned char* image;
        size_t available = 0;
        // Addresses above the RAM size are looked up among the ROM images, the others in device
        // RAM.
        if (address > Memory::size) {
            image = RomMmp::getMemoryPointer(address);
            available = RomMmp::getRemaining(address);
            cmlcd->getLog().output(Log::LogLevel::Info, "put MMP in ROM. address = 0x%06lx\n",
                                   address);
        } else {
            image = ramPointer(address, &available);
        }
        cmlcd->getCMLcdFunc()->putMMPData(getX(), getY(), image, available, u16(10));
    } catch (const MemoryBoundaryException&) {
        // A boundary exception from any call in the try block ends here, so the caller still gets
        // 0 and only the log shows the failure.
        cmlcd->getLog().output(Log::LogLevel::Info,
                               "put MMP output error (not defined) address = 0x%06lx\n", address);
    }
    return 0;
}
