#pragma once

#include "memory/memory.h"

#include "base/throwable.h"

// Little-endian accessor over one byte array of known size. Bytes at or beyond the end read
// as 0 and are dropped on writes, also when a multi-byte access straddles the end.
class MemoryBase {
public:
    MemoryBase(unsigned char* memory, unsigned long size)
        : memory(memory), size(size), writeSize(size) {}
    // Read-only array: every write is dropped.
    MemoryBase(const unsigned char* memory, unsigned long size)
        : memory(const_cast<unsigned char*>(memory)), size(size), writeSize(0) {}

    bool isAddressOver(unsigned long address) const { return address >= size; }
    unsigned long getSize() const { return size; }

    // Host pointer to byte address of the array (no offset), with the number of bytes from
    // there to its end; MemoryBoundaryException at or beyond the end. Writable arrays only.
    unsigned char* getArrayPointer(unsigned long address, unsigned long* available) const;

    unsigned long readMemory8(unsigned long address) const {
        return load<1>(memory, size, address);
    }
    unsigned long readMemory16(unsigned long address) const {
        return load<2>(memory, size, address);
    }
    unsigned long readMemory24(unsigned long address) const {
        return load<3>(memory, size, address);
    }
    unsigned long readMemory32(unsigned long address) const {
        return load<4>(memory, size, address);
    }

    void writeMemory8(unsigned long address, unsigned char value) {
        store<1>(memory, writeSize, address, value);
    }
    void writeMemory16(unsigned long address, unsigned short value) {
        store<2>(memory, writeSize, address, value);
    }
    void writeMemory24(unsigned long address, unsigned long value) {
        store<3>(memory, writeSize, address, value);
    }
    void writeMemory32(unsigned long address, unsigned long value) {
        store<4>(memory, writeSize, address, value);
    }

protected:
    // N little-endian bytes at address of base[0..limit). Written so that a constant limit
    // folds the range test into one comparison.
    template <int N>
    static unsigned long load(const unsigned char* base, unsigned long limit,
                              unsigned long address) {
        unsigned long value = 0;
        if (address < limit && limit - address >= N) [[likely]] {
            for (int i = 0; i < N; ++i) {
                value |= static_cast<unsigned long>(base[address + i]) << (8 * i);
            }
        } else if (address < limit) {
            for (int i = 0; address + i < limit; ++i) {
                value |= static_cast<unsigned long>(base[address + i]) << (8 * i);
            }
        }
        return value;
    }

    template <int N>
    static void store(unsigned char* base, unsigned long limit, unsigned long address,
                      unsigned long value) {
        if (address < limit && limit - address >= N) [[likely]] {
            for (int i = 0; i < N; ++i) {
                base[address + i] = static_cast<unsigned char>(value >> (8 * i));
            }
        } else if (address < limit) {
            for (int i = 0; address + i < limit; ++i) {
                base[address + i] = static_cast<unsigned char>(value >> (8 * i));
            }
        }
    }

    unsigned char* memory;
    unsigned long size;
    unsigned long writeSize; // size, or 0 over a read-only array
};

inline unsigned char* MemoryBase::getArrayPointer(unsigned long address,
                                                  unsigned long* available) const {
    if (address >= writeSize) {
        throw MemoryBoundaryException();
    }
    *available = writeSize - address;
    return memory + address;
}
