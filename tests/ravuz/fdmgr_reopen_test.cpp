// Opening a state's files again: what stands at the path now decides, and nothing there can
// hold the load.
#include "ravuz/fdmgr.h"

#include "support/fifo.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Both tests record open handles with describe(), close the files, and hand the records one at a
// time to reopen() on a fresh FDMgr, which answers with an empty string or the problem as text.
// The first changes what is at the path in between, then checks the handle's descriptor, offset
// and blocking mode. The second leaves the file alone and lowers the limit on open files instead.
TEST(FDMgrReopen, WhatReplacedTheFileIsToldAndItsHandleFails) {
    struct Case {
        const char* what;
        int flags;
        void (*replace)(const std::string& path);
        const char* problem; // empty: opened again
    } cases[] = {
        {"the same file", O_RDONLY, [](const std::string&) {}, ""},
        {"a FIFO, read", O_RDONLY, [](const std::string& p) { ::mkfifo(p.c_str(), 0600); },
         "is no longer a file"},
        {"a FIFO, written", O_WRONLY, [](const std::string& p) { ::mkfifo(p.c_str(), 0600); },
         "is no longer a file"},
        {"a folder", O_RDONLY, [](const std::string& p) { std::filesystem::create_directory(p); },
         "is no longer a file"},
        {"nothing", O_RDWR, [](const std::string&) {}, "is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.write("data.txt", "abcdef");
        FDMgr files;
        const int handle = files.open(path, c.flags);
        ASSERT_GE(handle, 0);
        // Moved off 0, so that a file merely opened afresh cannot pass the offset check below.
        ASSERT_EQ(::lseek(files.getFD(static_cast<unsigned short>(handle)), 2, SEEK_SET), 2);
        const FDMgr::OpenFile saved = files.describe().at(0);
        files.closeAll();
        // mkfifo and create_directory do not replace an existing file, so it has to go first; for
        // "nothing" the removal is the whole change.
        if (*c.problem != '\0') {
            std::filesystem::remove(path);
        }
        c.replace(path);

        FDMgr again;
        std::string problem;
        // Capturing problem by reference works because the helper waits for its thread on both
        // paths before it returns.
        ASSERT_TRUE(returnsWithoutAPeer(path, [&] { problem = again.reopen(saved); }))
            << "the load waited on what is at the path";
        EXPECT_EQ(problem, c.problem);
        const int fd = again.getFD(saved.handle);
        if (*c.problem == '\0') {
            ASSERT_GE(fd, 0);
            EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 2);
            // O_NONBLOCK stays on a descriptor until cleared, so one used just for the open would
            // show here.
            EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "blocking as the program opened it";
        } else {
            EXPECT_EQ(fd, -1);
        }
    }
}

} // namespace

namespace {

TEST(FDMgrReopen, AStateOpensNoMoreFilesThanTheMachineMayHold) {
    TempDir dir;
    const std::string path = dir.write("data.txt", "abc");
    FDMgr files;
    // One path opened three times still makes three records: the limit counts handles, not
    // distinct files.
    for (int i = 0; i < 3; ++i) {
        ASSERT_GE(files.open(path, O_RDONLY), 0);
    }
    const std::vector<FDMgr::OpenFile> saved = files.describe();
    files.closeAll();

    // A process with fewer descriptors than the state held files.
    FDMgr again;
    // With room for 2, the first two records fill the table and the third is refused, leaving its
    // handle without a descriptor.
    again.setLimit(2);
    std::vector<std::string> problems;
    for (const FDMgr::OpenFile& f : saved) {
        problems.push_back(again.reopen(f));
    }
    EXPECT_EQ(problems[0], "");
    EXPECT_EQ(problems[1], "");
    EXPECT_EQ(problems[2], "cannot be opened: the machine holds as many files as it may");
    EXPECT_GE(again.getFD(saved[1].handle), 0);
    EXPECT_EQ(again.getFD(saved[2].handle), -1);
}

} // namespace
