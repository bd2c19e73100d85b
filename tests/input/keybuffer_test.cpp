/*
 * Drives the emulated key queue through its host side (enqueue, dequeue, flush, raiseEvent) and
 * through the emulated calls that answer in registers. Codes carry their kind in the high bits:
 * 0x2000 for a press, 0x4000 for a release, 0x8000 for an event. Enqueuing also updates a
 * held-button mask in emulated memory, which the tests read next to the queue. The fixture shares
 * one memory, state variable and register set between the buffer and the test, so writing to them
 * directly plays the part of the device or the running program.
 */
#include "input/keybuffer.h"

#include "base/register.h"
#include "base/serializer.h"
#include "lcd/testenv.h"
#include "memory/memory.h"
#include "memory/tavaddress.h"

#include <gtest/gtest.h>

namespace {

struct KeyBufferTest : ::testing::Test {
    Memory ram;
    TavAddress address{ram};
    TavikoState state = tavikostate::running;
    KeyBuffer keys{&address, &state};
    Register r;

    // The held mask is 16 bits wide, low byte at 0x51 and high byte at 0x52. The shift binds
    // tighter than the or, so no parentheses are needed.
    unsigned held() const { return ram.data()[0x51] | ram.data()[0x52] << 8; }
};

TEST_F(KeyBufferTest, HoldsNineteenAndRefusesTheTwentiethWithoutCorruptingTheRing) {
    CapturedLog log(Log::LogLevel::Warning);
    // Start mid-ring so the refusal is tested across the wrap.
    for (int i = 0; i < 7; ++i) {
        // Seven pairs leave the queue empty but move both positions forward.
        keys.enQueueKey(0x2001);
        keys.deQueueKey();
    }
    for (int i = 0; i < 19; ++i) {
        EXPECT_EQ(keys.enQueueKey(static_cast<unsigned short>(0x2000 | i)), 0) << i;
    }
    EXPECT_EQ(keys.enQueueKey(0x4080), 0xFFFF);
    EXPECT_TRUE(log.contains("\nWarning. Key buffer is full. key 4080 Cannot be enqueued.\n"));
    // A press is refused just like the release before it, and the nineteen stored codes must come
    // out unchanged below.
    EXPECT_EQ(keys.enQueueKey(0x2040), 0xFFFF);
    EXPECT_EQ(keys.count(), 19);
    for (int i = 0; i < 19; ++i) {
        EXPECT_EQ(keys.deQueueKey(), 0x2000 | i);
    }
    EXPECT_EQ(keys.deQueueKey(), 0xFFFF);
    EXPECT_EQ(keys.checkQueueKey(), 0xFFFF);
}

TEST_F(KeyBufferTest, RefusedReleaseStillClearsItsButton) {
    CapturedLog log(Log::LogLevel::Warning);
    keys.enQueueKey(0x2020);
    for (int i = 0; i < 18; ++i) {
        keys.enQueueKey(0x2001);
    }
    // One press of 0x20 and eighteen of 0x01 fill the queue and leave 0x20 | 0x01 = 0x21 held. The
    // refused release must still clear 0x20, or the button would look stuck.
    EXPECT_EQ(held(), 0x21u);
    EXPECT_EQ(keys.enQueueKey(0x4020), 0xFFFF);
    EXPECT_EQ(held(), 0x01u);
}

TEST_F(KeyBufferTest, PressThenReleaseOfUp) {
    keys.enQueueKey(0x2020);
    EXPECT_EQ(held(), 0x20u);
    keys.enQueueKey(0x4020);
    EXPECT_EQ(held(), 0u);
    // Keyin hands out the press without its 0x2000 flag. The release that follows is consumed
    // without an answer, so the return is 0 and d0 keeps its old value. Getbtn, below, reports
    // both press and release, each as 0x20.
    EXPECT_EQ(keys.emu_Keyin(&r), 1);
    EXPECT_EQ(r.d0, 0x20u);
    r.d0 = 0x1234;
    EXPECT_EQ(keys.emu_Keyin(&r), 0) << "the release is discarded";
    EXPECT_EQ(r.d0, 0x1234u);

    keys.enQueueKey(0x2020);
    keys.enQueueKey(0x4020);
    EXPECT_EQ(keys.emu_bi_getbtn(&r), 1);
    EXPECT_EQ(r.d1, 0x20u);
    EXPECT_EQ(keys.emu_bi_getbtn(&r), 1);
    EXPECT_EQ(r.d1, 0x20u);
    EXPECT_EQ(keys.emu_bi_getbtn(&r), 0);
}

TEST_F(KeyBufferTest, SystemKeyComesFirstAndIsCleared) {
    keys.enQueueKey(0x2008);
    // A non-zero byte at 0xF080 overtakes the queued key and is answered as 0x8000 | 0x05. Reading
    // it clears the byte, so the next call reaches the queue.
    ram.data()[0xF080] = 0x05;
    EXPECT_EQ(keys.emu_Keyin(&r), 1);
    EXPECT_EQ(r.d0, 0x8005u);
    EXPECT_EQ(ram.data()[0xF080], 0);
    EXPECT_EQ(keys.emu_Keyin(&r), 1);
    EXPECT_EQ(r.d0, 0x08u);

    ram.data()[0xF080] = 0x07;
    EXPECT_EQ(keys.emu_bi_getbtn(&r), 1);
    EXPECT_EQ(r.d1, 0x8007u);
    EXPECT_EQ(ram.data()[0xF080], 0);
}

TEST_F(KeyBufferTest, EndRequestAnswersKeyinAtOnce) {
    // The queue is empty, so the answer comes from the state alone. Back in the running state, the
    // same call returns 0.
    for (TavikoState s : {tavikostate::reloadRequested, tavikostate::newLoadRequested,
                          tavikostate::destroyRequested}) {
        state = s;
        r.d0 = 0;
        EXPECT_EQ(keys.emu_Keyin(&r), 1);
        EXPECT_EQ(r.d0, 0x8001u);
    }
    state = tavikostate::running;
    EXPECT_EQ(keys.emu_Keyin(&r), 0);
}

TEST_F(KeyBufferTest, EventKeyReachesKeyin) {
    keys.enQueueKey(0x4001);
    keys.enQueueKey(0x8000);
    // One call drops the release in front and goes on to the event, which keeps its 0x8000 flag.
    EXPECT_EQ(keys.emu_Keyin(&r), 1);
    EXPECT_EQ(r.d0, 0x8000u);
}

TEST_F(KeyBufferTest, SensbtnLooksWithoutTaking) {
    r.d1 = 0x55;
    r.d2 = 9;
    // On an empty queue d2 becomes 0 and d1 is left alone; with a key waiting, d2 is 1 and d1
    // holds the code.
    keys.emu_bi_sensbtn(&r);
    EXPECT_EQ(r.d2, 0u);
    EXPECT_EQ(r.d1, 0x55u);
    ram.data()[0xF080] = 3; // not consulted
    keys.enQueueKey(0x2008);
    keys.emu_bi_sensbtn(&r);
    EXPECT_EQ(r.d1, 0x08u);
    EXPECT_EQ(r.d2, 1u);
    EXPECT_EQ(keys.count(), 1);
    EXPECT_EQ(ram.data()[0xF080], 3);
}

TEST_F(KeyBufferTest, FlushEmptiesAndForgetsHeldButtonsButNotDeviceMemory) {
    keys.enQueueKey(0x2010);
    keys.flush();
    EXPECT_EQ(keys.count(), 0);
    EXPECT_EQ(keys.getNowState(), 0);
    // The buffer's own state is zero by now, but the mask in emulated memory keeps the button
    // until something else changes it.
    EXPECT_EQ(held(), 0x10u);
}

TEST_F(KeyBufferTest, RaiseEventOnlyWhenEnabled) {
    keys.raiseEvent(0x40000);
    EXPECT_EQ(keys.count(), 0);
    EXPECT_EQ(ram.data()[0x346], 0);
    // The enable mask starts at 0x340 and the pending mask at 0x344, low byte first. 0x40000 is
    // bit 18, so it falls in the third byte, as 0x04 at 0x342 and 0x346. A raised event must be
    // or-ed in, leaving the pending bit at 0x344.
    ram.data()[0x342] = 0x04; // enable 0x40000
    ram.data()[0x344] = 0x01; // a pending bit the program has not cleared yet
    keys.raiseEvent(0x40000);
    EXPECT_EQ(keys.checkQueueKey(), 0x8000);
    EXPECT_EQ(ram.data()[0x346], 0x04);
    EXPECT_EQ(ram.data()[0x344], 0x01);
}

TEST_F(KeyBufferTest, ItsStateLoadsIntoAnotherBufferAndABadOneChangesNothing) {
    for (int i = 0; i < 25; ++i) { // across the wrap of the ring
        keys.enQueueKey(0x2001);
        keys.deQueueKey();
    }
    keys.enQueueKey(0x2008);
    keys.enQueueKey(0x4008);
    keys.enQueueKey(0x2010);
    Serializer out;
    keys.serialize(out);

    Memory otherRam;
    TavAddress otherAddress{otherRam};
    KeyBuffer other{&otherAddress, &state};
    Serializer in(out.data());
    other.serialize(in);
    // Everything written was read back, so saving and loading agree on the layout.
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(other.getNowState(), keys.getNowState());
    EXPECT_EQ(other.count(), 3);
    for (unsigned short code : {0x2008, 0x4008, 0x2010}) {
        EXPECT_EQ(other.deQueueKey(), code);
    }

    // A read position past the ring: refused, and the buffer keeps what it had.
    std::vector<uint8_t> bad = out.data();
    // Positions run from 0 to queueSize - 1, so queueSize is the smallest wrong one. The offset
    // skips 8 bytes and then two bytes for each slot of the ring.
    bad[8 + 2 * KeyBuffer::queueSize] = KeyBuffer::queueSize;
    KeyBuffer third{&otherAddress, &state};
    third.enQueueKey(0x2020);
    Serializer refused(bad);
    EXPECT_THROW(third.serialize(refused), StateException);
    EXPECT_EQ(third.count(), 1);
    EXPECT_EQ(third.deQueueKey(), 0x2020);
}

} // namespace
