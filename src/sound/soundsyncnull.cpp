#include "sound/soundsyncnull.h"

void SoundSyncNull::init(int /*note*/, int length, int lvl) {
    level = lvl;
    avail = tempo * (length == 0 ? 16 : length);
}

int SoundSyncNull::execute(int* budget) {
    if (avail <= 0) {
        return 0;
    }
    --avail;
    *budget = -1;
    return 1;
}
