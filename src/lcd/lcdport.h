#pragma once

class CMLcd;
class Serializer;

// The LCD controller's addressing state behind its control port (0x10-0x13) and data port
// (0x14-0x17): each data byte is eight vertically stacked dots of the pixel store.
class LcdPort {
public:
    static constexpr unsigned long ctrlPortBegin = 0x10;
    static constexpr unsigned long dataPortBegin = 0x14;
    static constexpr unsigned long portEnd = 0x18;

    explicit LcdPort(CMLcd* cmLcd);

    static bool isLcdPort(unsigned long address) {
        return address >= ctrlPortBegin && address < portEnd;
    }

    // Multi-byte accesses are split into bytes, lowest first; only the first address decides
    // whether the access is a port access. Bytes beyond 0x17 go nowhere and read 0.
    bool writeLcdPort8(unsigned long address, unsigned char value);
    bool writeLcdPort16(unsigned long address, unsigned short value);
    bool writeLcdPort24(unsigned long address, unsigned long value);
    bool readLcdPort8(unsigned long address, unsigned char* result);
    bool readLcdPort16(unsigned long address, unsigned short* result);
    bool readLcdPort24(unsigned long address, unsigned long* result);

    void writeLcdCtrlPort(unsigned char command);
    void writeLcdDataPort(unsigned char data);
    unsigned char readLcdDataPort();

    int getColumn() const { return column; }
    int getRow() const { return row; }
    int getReadModifyWrite() const { return readModifyWrite; }
    int getReverse() const { return reverse; }

    // Saves or loads the addressing state.
    void serialize(Serializer& s);

private:
    bool writeBytes(unsigned long address, unsigned long value, int width);
    bool readBytes(unsigned long address, unsigned long* result, int width);
    void advanceColumn();

    CMLcd* cmLcd;
    int column = 0;
    int row = 0;
    int readModifyWrite = 0;
    int reverse = 0;
    int savedColumn = 0;
};
