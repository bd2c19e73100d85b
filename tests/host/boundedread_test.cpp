/*
 * Checks that reading a file with a byte limit reports whether it was opened, whether it was too
 * large and what was read. A file past the limit is cut off, so an endless one ends too, and a
 * fifo without a writer must not block.
 */
#include "host/common/boundedread.h"

#include "support/fifo.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST(BoundedRead, ReadsWholeFilesUpToTheLimitAndStopsPastIt) {
    TempDir dir;
    const std::string big(40000, 'x'); // more than one piece
    // Past the limit one extra byte is kept, which shows there was more: a limit of 5000 gives
    // 5001 bytes. The fourth entry writes big, which the fifth reads again.
    struct Case {
        const char* what;
        std::string path;
        std::size_t limit;
        bool opened;
        bool tooLarge;
        std::size_t size;
    } cases[] = {
        {"missing", dir.path("none"), 100, false, false, 0},
        {"a folder", dir.root(), 100, false, false, 0},
        {"empty", dir.write("empty", ""), 100, true, false, 0},
        {"exactly the limit", dir.write("big", big), big.size(), true, false, big.size()},
        {"one byte over", dir.path("big"), big.size() - 1, true, true, big.size()},
        {"endless", "/dev/zero", 5000, true, true, 5001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BoundedRead read = BoundedRead::file(c.path, c.limit);
        EXPECT_EQ(read.opened, c.opened);
        EXPECT_EQ(read.tooLarge, c.tooLarge);
        EXPECT_EQ(read.bytes.size(), c.size);
    }
    EXPECT_EQ(BoundedRead::file(dir.path("big"), 1 << 20).bytes, big);
}

TEST(BoundedRead, AFifoWithNoWriterReadsAsEmptyAtOnce) {
    TempDir dir;
    const std::string fifo = dir.path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    BoundedRead read;
    EXPECT_TRUE(returnsWithoutAPeer(fifo, [&] { read = BoundedRead::file(fifo, 100); }))
        << "waited for a writer";
    EXPECT_TRUE(read.opened);
    EXPECT_EQ(read.bytes, "");
}

} // namespace
