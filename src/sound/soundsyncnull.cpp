/*
 * Counts a note down one slice at a time without producing sound, and saves and loads that
 * countdown.
 */
#include "sound/soundsyncnull.h"

#include "base/serializer.h"

void SoundSyncNull::init(int /*note*/, int length, int lvl) {
    level = lvl;
    // Tempo 3 with length 0 gives 3 x 16 = 48 slices.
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

void SoundSyncNull::serialize(Serializer& s) {
    Sound::serialize(s);
    s.integer(avail);
    s.integer(level);
    s.integer(state);
    if (state < threadstate::waitingKey || state > threadstate::ended) {
        throw StateException("a player state that is none");
    }
}
