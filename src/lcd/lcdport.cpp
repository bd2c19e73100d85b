/*
 * Turns port accesses into changes of the display's pixel store. Commands to the control port set
 * a column and a row, and each data byte then covers eight dots downwards from that position. Data
 * writes always move on to the next column, while reads do so only outside read-modify-write mode.
 * Accesses of 8, 16 and 24 bits all pass through writeBytes or readBytes, so a wide access acts
 * like several single ones in sequence.
 */
#include "lcd/lcdport.h"

#include "base/serializer.h"

#include "lcd/cmlcd.h"

LcdPort::LcdPort(CMLcd* cmLcd) : cmLcd(cmLcd) {}

// Returns false without any effect when the address is not a port, and true otherwise, even if
// some of the bytes are dropped.
bool LcdPort::writeBytes(unsigned long address, unsigned long value, int width) {
    if (!isLcdPort(address)) {
        return false;
    }
    for (int k = 0; k < width; ++k) {
        const unsigned long at = address + k;
        // Lowest byte first: writing 0x55B2 to 0x13 sends the command 0xB2, which selects row 16,
        // and then 0x55 as data to 0x14.
        const auto byte = static_cast<unsigned char>(value >> (8 * k));
        if (at >= ctrlPortBegin && at < dataPortBegin) {
            writeLcdCtrlPort(byte);
        } else if (at >= dataPortBegin && at < portEnd) {
            writeLcdDataPort(byte);
        }
    }
    return true;
}

// Leaves result untouched when it returns false. Each data port byte read may advance the column,
// so a read has side effects.
bool LcdPort::readBytes(unsigned long address, unsigned long* result, int width) {
    if (!isLcdPort(address)) {
        return false;
    }
    unsigned long value = 0;
    for (int k = 0; k < width; ++k) {
        const unsigned long at = address + k;
        // Control port bytes contribute 0: a 16-bit read at 0x13 has a low byte of 0 and the data
        // byte in its high half.
        if (at >= dataPortBegin && at < portEnd) {
            value |= static_cast<unsigned long>(readLcdDataPort()) << (8 * k);
        }
    }
    *result = value;
    return true;
}

bool LcdPort::writeLcdPort8(unsigned long address, unsigned char value) {
    return writeBytes(address, value, 1);
}

bool LcdPort::writeLcdPort16(unsigned long address, unsigned short value) {
    return writeBytes(address, value, 2);
}

bool LcdPort::writeLcdPort24(unsigned long address, unsigned long value) {
    return writeBytes(address, value, 3);
}

bool LcdPort::readLcdPort8(unsigned long address, unsigned char* result) {
    // Needs no initial value, because it is used only after readBytes has succeeded and set it.
    unsigned long value;
    if (!readBytes(address, &value, 1)) {
        return false;
    }
    *result = static_cast<unsigned char>(value);
    return true;
}

bool LcdPort::readLcdPort16(unsigned long address, unsigned short* result) {
    unsigned long value;
    if (!readBytes(address, &value, 2)) {
        return false;
    }
    *result = static_cast<unsigned short>(value);
    return true;
}

bool LcdPort::readLcdPort24(unsigned long address, unsigned long* result) {
    return readBytes(address, result, 3);
}

// Decodes one command byte; values that match no branch are ignored. The column is set in two
// halves, in either order: from column 0, 0x15 followed by 0x03 gives 0x13, that is 19.
void LcdPort::writeLcdCtrlPort(unsigned char command) {
    if (command <= 0x0F) {
        // The mask keeps only the high nibble, which also drops whatever the column had counted
        // beyond 255.
        column = (column & 0xF0) | (command & 0x0F);
    } else if (command <= 0x1F) {
        // Column address 0x40 is dot column 0.
        column = (column & 0x0F) | (((command - 4) & 0x0F) << 4);
    } else if (command == 0xA6) {
        // Affects only bytes written from now on; the dots already stored are not changed.
        reverse = 0;
    } else if (command == 0xA7) {
        reverse = 1;
    } else if (command >= 0xB0 && command <= 0xBF) {
        // The low nibble counts bands of eight dots, so 0xB3 selects row 24.
        row = (command & 0x0F) * 8;
    } else if (command == 0xE0) {
        // The column is remembered so that 0xEE can return to it. A second 0xE0 replaces the
        // remembered one.
        readModifyWrite = 1;
        savedColumn = column;
    } else if (command == 0xEE) {
        // After 0xE0 at column 5, one read and one write leave the column at 6, and this command
        // puts it back to 5.
        readModifyWrite = 0;
        column = savedColumn;
    }
}

// A program that streams data without ever setting the column again counts on for ever: wrap
// instead of overflowing (the nibble commands only keep the low bits anyway).
void LcdPort::advanceColumn() {
    column = static_cast<int>(static_cast<unsigned>(column) + 1U);
}

// Bit 0 is the top dot of the eight. The column advances even in read-modify-write mode.
void LcdPort::writeLcdDataPort(unsigned char data) {
    CMLcdPix* pix = cmLcd->getCMLcdFunc()->getCMLcdPix();
    for (int b = 0; b < 8; ++b) {
        // With reverse at 1 the exclusive or flips each bit, so a data byte of 0 sets all eight
        // dots.
        pix->pset(column, row + b, ((data >> b) & 1) ^ reverse);
    }
    advanceColumn();
}

// Collects the dots in the same bit order as writing, but without applying reverse.
unsigned char LcdPort::readLcdDataPort() {
    const CMLcdPix* pix = cmLcd->getCMLcdFunc()->getCMLcdPix();
    unsigned char value = 0;
    for (int b = 0; b < 8; ++b) {
        // Any value other than 1 from pget leaves the bit at 0.
        if (pix->pget(column, row + b) == 1) {
            value |= static_cast<unsigned char>(1 << b);
        }
    }
    // Holding the column here lets a program read a byte, change it and write it back to the same
    // place.
    if (readModifyWrite == 0) {
        advanceColumn();
    }
    return value;
}

// The order of the calls is the layout of the saved state, so loading depends on it staying the
// same.
void LcdPort::serialize(Serializer& s) {
    s.integer(column);
    s.integer(row);
    s.integer(readModifyWrite);
    s.integer(reverse);
    s.integer(savedColumn);
}
