#pragma once

#include <cstdint>

struct Register;

// Root of every exception Velmo raises. Thrown by value, caught by reference.
class Throwable {
public:
    virtual ~Throwable() = default;
};

// CPU faults. They carry the faulting thread's live register block (not owned, may be null).
class TavikoException : public Throwable {
public:
    TavikoException() = default;
    explicit TavikoException(Register* registers) : registers(registers) {}

    // Register text of the fault in the shared buffer; each call overwrites it.
    const char* getRegisterString() const;
    // The same text written into out (at least Register::textSize bytes).
    void getRegisterString(char* out) const;

    Register* getRegisters() const { return registers; }

protected:
    Register* registers = nullptr;

private:
    static char regsString[256];
};

class UndefinedInstructionException : public TavikoException {
public:
    explicit UndefinedInstructionException(Register* registers) : TavikoException(registers) {}
};

class OddAccessException : public TavikoException {
public:
    explicit OddAccessException(unsigned long effectiveAddress)
        : effectiveAddress(static_cast<uint32_t>(effectiveAddress)) {}
    OddAccessException(Register* registers, unsigned long effectiveAddress)
        : TavikoException(registers), effectiveAddress(static_cast<uint32_t>(effectiveAddress)) {}

    unsigned long getEffectiveAddress() const { return effectiveAddress; }

private:
    uint32_t effectiveAddress;
};

class MemoryBoundaryException : public TavikoException {};

// Load errors, turned into a message by the front end.
class ExfFileException : public Throwable {};
class ExfFileInvalidException : public ExfFileException {};
class ExfFileNotFoundException : public ExfFileException {};
class AssociatedFileException : public Throwable {};
class AssociatedFileNotInVirtualDirectoryException : public AssociatedFileException {};

// Path errors.
class DirectoryException : public Throwable {};
class DirectoryConverterException : public Throwable {};
