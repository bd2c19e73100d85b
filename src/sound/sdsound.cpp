/*
 * Opens the host device on first use; after a refusal, the next block tries again.
 */
#include "sound/sdsound.h"

int SDSound::output(const unsigned char* block, int length) {
    if (open() != 0) {
        return -1;
    }
    return writeBlock(block, length);
}

int SDSound::open() {
    if (opened) {
        return 0;
    }
    if (openDevice() != 0) {
        return -1;
    }
    opened = 1;
    return 0;
}
