#pragma once

#include "base/register.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

// Root of every exception Velmo raises. Thrown by value, caught by reference.
class Throwable {
public:
    virtual ~Throwable() = default;
};

// CPU faults. A fault is a value: it carries a copy of the faulting thread's registers and
// their text, so it can be reported after the thread that raised it is gone.
class TavikoException : public Throwable {
public:
    TavikoException() = default;
    explicit TavikoException(const Register& registers) { setRegisters(registers); }

    // The register text of the fault report, or "unknown register value".
    const char* getRegisterString() const { return text.data(); }
    // The same text copied into out (at least Register::textSize bytes).
    void getRegisterString(char* out) const;

    // The registers at the fault, or null when none were attached.
    const Register* getRegisters() const { return registers ? &*registers : nullptr; }
    // Attaches (a copy of) the registers, replacing any attached before.
    void setRegisters(const Register& registers);

private:
    static constexpr std::array<char, Register::textSize> unknownText() {
        constexpr char unknown[] = "unknown register value";
        std::array<char, Register::textSize> t{};
        for (std::size_t i = 0; i < sizeof unknown; ++i) {
            t[i] = unknown[i];
        }
        return t;
    }

    std::optional<Register> registers;
    std::array<char, Register::textSize> text = unknownText();
};

class UndefinedInstructionException : public TavikoException {
public:
    explicit UndefinedInstructionException(const Register& registers)
        : TavikoException(registers) {}
};

class OddAccessException : public TavikoException {
public:
    explicit OddAccessException(unsigned long effectiveAddress)
        : effectiveAddress(static_cast<uint32_t>(effectiveAddress)) {}
    OddAccessException(const Register& registers, unsigned long effectiveAddress)
        : TavikoException(registers), effectiveAddress(static_cast<uint32_t>(effectiveAddress)) {}

    unsigned long getEffectiveAddress() const { return effectiveAddress; }

private:
    uint32_t effectiveAddress;
};

class MemoryBoundaryException : public TavikoException {};

// Load errors, turned into a message by the front end; the reason says what was wrong.
class ExfFileException : public Throwable {
public:
    ExfFileException() = default;
    explicit ExfFileException(std::string reason) : reason(std::move(reason)) {}
    const std::string& getReason() const { return reason; }

private:
    std::string reason;
};
class ExfFileInvalidException : public ExfFileException {
public:
    using ExfFileException::ExfFileException;
};
class ExfFileNotFoundException : public ExfFileException {
public:
    using ExfFileException::ExfFileException;
};
class AssociatedFileException : public Throwable {};
class AssociatedFileNotInVirtualDirectoryException : public AssociatedFileException {};

// Path errors.
class DirectoryException : public Throwable {};
class DirectoryConverterException : public Throwable {};
