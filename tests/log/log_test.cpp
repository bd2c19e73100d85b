/*
 * Exercises the log from formatting to destination: which levels pass, whether text reaches
 * standard error, a file, a sink or a listener, and how one log shares another's settings. Most
 * tests work on the single process-wide log, so the fixture resets it before and after each of
 * them and gives each a temporary directory. Files are read back after the log has let go of them,
 * which is when their text is complete. The later tests add several writing threads and a second
 * log with the process log as its parent.
 */
#include "log/log.h"
#include "log/logoutputfile.h"
#include "log/logoutputstderr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// Binary mode keeps the bytes exactly as written. A file that cannot be opened reads as an empty
// string, so a test that cares whether the file exists has to ask separately.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test starts and ends with the log as the program starts: no output, threshold 0.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset();
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/velmo-log-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        dir = made;
    }
    void TearDown() override {
        // Drops the log's file output before the directory that holds the file is removed. The
        // error_code overload below keeps a failed removal from throwing.
        reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    static void reset() {
        Log::getInstance()->freeLogOutput();
        Log::getInstance()->setLogLevel(Log::LogLevel::Info);
    }
    // One message at each level the program uses; returns what reached standard error.
    static std::string emitEveryLevel() {
        // gtest allows one capture of standard error at a time, so a caller must not have its own
        // capture open here.
        CaptureStderr();
        // The levels run from Trace (-1) through Info (0) and Warning (1) to Error (2). Each
        // message carries its number, so the captured text shows which levels passed.
        for (int level = -1; level <= 2; ++level) {
            Log::getInstance()->output(static_cast<Log::LogLevel>(level), "L%d\n", level);
        }
        return GetCapturedStderr();
    }

    std::string dir;
};

// None and Empty both end up as an empty name, while Null passes a null pointer. Good is the one
// value that makes the second setup name a file that can be created.
enum class FileName { None, Good, Empty, InMissingDirectory, Null };

struct Route {
    const char* name;
    int earlierType; // configured first, with threshold 0
    // 0 means no output, 1 standard error and 2 a file; other values leave the current output in
    // place.
    int type;
    // May lie above Error: with 3 the threshold is higher than all the levels sent, and errors
    // still get out.
    int level; // as read from the settings
    FileName file;
    const char* toStderr;
    const char* toFile; // nullptr: the file must not exist
};

// gtest finds this overload through the parameter's namespace and prints the case name in failures
// instead of the raw bytes of the struct.
void PrintTo(const Route& c, std::ostream* os) {
    *os << c.name;
}

class LogRouting : public LogTest, public ::testing::WithParamInterface<Route> {};

TEST_P(LogRouting, PerTypeAndLevel) {
    const Route& r = GetParam();
    const std::string good = dir + "/velmo.log";
    std::string name;
    switch (r.file) {
    case FileName::Good:
        name = good;
        break;
    case FileName::InMissingDirectory:
        name = dir + "/missing/velmo.log";
        break;
    default:
        break;
    }
    // Builds the state that the second setup has to keep or replace. The usable path is passed for
    // every type, but only type 2 opens it, so the cases without a file also show that types 0 and
    // 1 create none.
    Log::setup(r.earlierType, Log::LogLevel::Info, good.c_str());
    Log::setup(r.type, static_cast<Log::LogLevel>(r.level),
               r.file == FileName::Null ? nullptr : name.c_str());
    EXPECT_EQ(emitEveryLevel(), r.toStderr);
    Log::getInstance()->freeLogOutput(); // closes the file
    // Checked apart from the content, because readFile gives an empty string for a missing file
    // too.
    if (r.toFile == nullptr) {
        EXPECT_FALSE(std::filesystem::exists(good));
    } else {
        EXPECT_EQ(readFile(good), r.toFile);
    }
}

// Type4KeepsFile, traced: the first setup opens the file at threshold 0, the second leaves it open
// and raises the threshold to 1, so L-1 and L0 are dropped and the file gets L1 and L2. The lambda
// at the end turns the case names into test names, so they must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogRouting,
    ::testing::Values(
        Route{"Defaults", 0, 0, 0, FileName::None, "L2\n", nullptr},
        Route{"NoOutputLowThreshold", 0, 0, -1, FileName::None, "L2\n", nullptr},
        Route{"StderrLevel1", 0, 1, 1, FileName::None, "L1\nL2\n", nullptr},
        Route{"StderrLevel0", 0, 1, 0, FileName::None, "L0\nL1\nL2\n", nullptr},
        Route{"StderrTrace", 0, 1, -1, FileName::None, "L-1\nL0\nL1\nL2\n", nullptr},
        Route{"StderrAboveErrors", 0, 1, 3, FileName::None, "L2\n", nullptr},
        Route{"FileLevel3OnlyErrors", 0, 2, 3, FileName::Good, "", "L2\n"},
        Route{"FileLevel0", 0, 2, 0, FileName::Good, "", "L0\nL1\nL2\n"},
        // A file that cannot be opened drops everything but errors, which go to standard error.
        Route{"FileEmptyName", 0, 2, -1, FileName::Empty, "L2\n", nullptr},
        Route{"FileInMissingDirectory", 0, 2, 0, FileName::InMissingDirectory, "L2\n", nullptr},
        Route{"FileNullName", 0, 2, 0, FileName::Null, "L2\n", nullptr},
        // Other types keep the output there was and only change the threshold.
        Route{"Type3KeepsNone", 0, 3, -1, FileName::None, "L2\n", nullptr},
        Route{"Type3KeepsStderr", 1, 3, 1, FileName::None, "L1\nL2\n", nullptr},
        Route{"Type4KeepsFile", 2, 4, 1, FileName::None, "", "L1\nL2\n"},
        Route{"NegativeTypeKeepsStderr", 1, -1, 2, FileName::None, "L2\n", nullptr},
        Route{"Type0RemovesStderr", 1, 0, -1, FileName::None, "L2\n", nullptr}),
    [](const ::testing::TestParamInfo<Route>& info) { return std::string(info.param.name); });

TEST_F(LogTest, FormatsAndCutsAt1023Characters) {
    Log* log = Log::getInstance();
    Log::setup(1, Log::LogLevel::Info, nullptr);
    CaptureStderr();
    log->output(Log::LogLevel::Info, "%s=%d%c", "speed", 100, '\n');
    EXPECT_EQ(GetCapturedStderr(), "speed=100\n");

    // The longest text that passes whole. The 5000-character one is cut to its first 1023, and
    // since the log adds no line end of its own, the two follow each other directly.
    const std::string exact(1023, 'e');
    const std::string longer(5000, 'l');
    CaptureStderr();
    log->output(Log::LogLevel::Error, "%s", exact.c_str());
    log->output(Log::LogLevel::Error, "%s", longer.c_str());
    EXPECT_EQ(GetCapturedStderr(), exact + longer.substr(0, 1023));
}

TEST_F(LogTest, Output2WritesTextUnchanged) {
    Log* log = Log::getInstance();
    // Longer than the 1023 characters at which output() cuts, to show that output2() has no such
    // limit.
    const std::string longer(2000, 'x');
    CaptureStderr();
    log->output2(Log::LogLevel::Error, "100% %d %s\n");
    // With no output set, a warning has nowhere to go, while errors fall back to standard error.
    log->output2(Log::LogLevel::Warning, "dropped\n");
    log->output2(Log::LogLevel::Error, longer.c_str());
    EXPECT_EQ(GetCapturedStderr(), "100% %d %s\n" + longer);

    // The threshold is inclusive: a message exactly at Warning passes, one at Info does not.
    Log::setup(1, Log::LogLevel::Warning, nullptr);
    CaptureStderr();
    log->output2(Log::LogLevel::Info, "below\n");
    log->output2(Log::LogLevel::Warning, "at\n");
    EXPECT_EQ(GetCapturedStderr(), "at\n");
}

TEST_F(LogTest, FileIsAppendedToAndClosedWhenReplaced) {
    const std::string first = dir + "/first.log";
    const std::string second = dir + "/second.log";
    // The temporary stream is destroyed at the end of this statement, so the line is in the file
    // before the log opens it for appending.
    std::ofstream(first) << "earlier run\n";

    Log::setup(2, Log::LogLevel::Info, first.c_str());
    Log::getInstance()->output(Log::LogLevel::Info, "loaded %s\n", "a.exf");
    Log::setup(2, Log::LogLevel::Info,
               second.c_str()); // the first file is closed, its text complete
    EXPECT_EQ(readFile(first), "earlier run\nloaded a.exf\n");

    Log::getInstance()->output(Log::LogLevel::Error, "fault\n");
    // Setting a null output releases the file just as a new setup does, so it can be read back at
    // once.
    Log::getInstance()->setLogOutput(nullptr);
    EXPECT_EQ(readFile(second), "fault\n");
}

TEST_F(LogTest, AfterFreeOnlyErrorsGetOut) {
    Log::setup(1, Log::LogLevel::Trace, nullptr);
    // The threshold stays at Trace, so it is the missing output, not the level, that stops
    // everything below Error.
    Log::getInstance()->freeLogOutput();
    EXPECT_EQ(emitEveryLevel(), "L2\n");
}

// A listener sees the messages at its own threshold whatever the output does, and leaves the
// output's routing as it was.
TEST_F(LogTest, AListenerSeesItsLevelsWhateverTheOutput) {
    // Output and listener each apply their own threshold. In "stderr above" the output takes
    // levels 1 and 2 while the listener hears only 2; in "stderr below" the output takes only 2
    // and the listener hears 0, 1 and 2.
    const struct {
        const char* name;
        int type;
        Log::LogLevel outputLevel;
        Log::LogLevel listenerLevel;
        const char* heard;
        const char* toStderr;
    } cases[] = {
        {"no output", 0, Log::LogLevel::Info, Log::LogLevel::Info, "0 1 2 ", "L2\n"},
        {"no output, trace", 0, Log::LogLevel::Info, Log::LogLevel::Trace, "-1 0 1 2 ", "L2\n"},
        {"stderr above", 1, Log::LogLevel::Warning, Log::LogLevel::Error, "2 ", "L1\nL2\n"},
        {"stderr below", 1, Log::LogLevel::Error, Log::LogLevel::Info, "0 1 2 ", "L2\n"},
    };
    for (const auto& c : cases) {
        std::string heard;
        Log::setup(c.type, c.outputLevel, nullptr);
        Log::getInstance()->setListener(
            [&heard](Log::LogLevel level, const char* text) {
                heard += std::to_string(static_cast<int>(level)) + " ";
                // The listener gets the finished text, with the number filled in and the line end
                // included.
                EXPECT_EQ(text, "L" + std::to_string(static_cast<int>(level)) + "\n");
            },
            c.listenerLevel);
        EXPECT_EQ(emitEveryLevel(), c.toStderr) << c.name;
        EXPECT_EQ(heard, c.heard) << c.name;
        // The listener holds a reference to heard, which ends with this pass of the loop, so it
        // has to be removed before then.
        Log::getInstance()->setListener({}, Log::LogLevel::Info);
        reset();
    }
    EXPECT_EQ(emitEveryLevel(), "L2\n"); // removed: nothing calls it any more
}

// Uses the output classes directly, without the process log or its fixture, and so makes and
// removes its own directory.
TEST(LogOutputTest, OutputsWriteTheirText) {
    char pattern[] = "/tmp/velmo-log-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/out.log";
    {
        // Lives in its own block so that its destructor closes the file before the text is read
        // back.
        LogOutputFile file(path.c_str());
        EXPECT_TRUE(file.isOpen());
        file.output("one ");
        file.output("two\n");
    }
    EXPECT_EQ(readFile(path), "one two\n");

    // An empty path cannot be opened; the object still exists and takes calls, and isOpen() tells
    // the two states apart.
    LogOutputFile closed("");
    EXPECT_FALSE(closed.isOpen());
    closed.output("nowhere\n"); // dropped without harm

    LogOutputStderr err;
    CaptureStderr();
    err.output("to stderr\n");
    EXPECT_EQ(GetCapturedStderr(), "to stderr\n");
    std::filesystem::remove_all(pattern);
}

// Messages written at once from several threads (the GUI and the emulation thread) arrive
// whole: every line is one message as formatted, and none is lost. Checked both through a
// sink that keeps what it is given and through the log file.
TEST_F(LogTest, ThreadsWritingAtOnceNeverShareALine) {
    struct Sink : LogOutput {
        void output(const char* text) override {
            const std::lock_guard<std::mutex> hold(lock); // the sink itself is not under test
            got += text;
        }
        std::mutex lock;
        std::string got;
    };
    constexpr int threads = 4;
    constexpr int perThread = 1500;
    // A whole message is 328 characters with its line end, well below the 1023 at which output()
    // would cut it.
    const std::string padding(300, 'x'); // long messages widen any window between threads
    auto write = [&](int t) {
        for (int i = 0; i < perThread; ++i) {
            Log::getInstance()->output(Log::LogLevel::Info, "thread %d message %05d %s end\n", t, i,
                                       padding.c_str());
        }
    };
    // Rebuilds each line from the two numbers parsed out of it and compares the whole, so a piece
    // of another message anywhere in the line fails. An ASSERT in here leaves only this lambda,
    // not the test.
    auto check = [&](const std::string& text) {
        std::map<int, std::set<int>> seen;
        std::istringstream lines(text);
        std::string line;
        int count = 0;
        while (std::getline(lines, line)) {
            ++count;
            int t = -1;
            int i = -1;
            // Room for the 399 characters that sscanf may store plus the terminator. %s stops at
            // the space after the padding, so " end" is checked by the full comparison below.
            char rest[400] = {};
            ASSERT_EQ(std::sscanf(line.c_str(), "thread %d message %d %399s", &t, &i, rest), 3)
                << line;
            // Pads the number as %05d does: 42 has two digits, so three zeros go in front and it
            // becomes 00042.
            const std::string expected = "thread " + std::to_string(t) + " message " +
                                         std::string(5 - std::to_string(i).size(), '0') +
                                         std::to_string(i) + " " + padding + " end";
            ASSERT_EQ(line, expected);
            // insert reports false for a number already seen, which catches a message written
            // twice.
            EXPECT_TRUE(seen[t].insert(i).second) << line;
        }
        EXPECT_EQ(count, threads * perThread);
        for (int t = 0; t < threads; ++t) {
            // 6000 lines in all and 1500 different numbers for each thread leave no room for a
            // lost message. Indexing creates an empty set for a thread that wrote nothing, so that
            // case fails here as well.
            EXPECT_EQ(seen[t].size(), static_cast<size_t>(perThread)) << t;
        }
    };
    auto runAll = [&] {
        std::vector<std::thread> running;
        for (int t = 0; t < threads; ++t) {
            running.emplace_back(write, t);
        }
        // All writers must be finished before the collected text is read, because check() takes no
        // lock.
        for (auto& r : running) {
            r.join();
        }
    };

    auto sink = std::make_unique<Sink>();
    // The log takes over the sink in the next statement. This pointer is good until the setup for
    // the file replaces the output, so the text is checked before that.
    Sink* kept = sink.get();
    Log::getInstance()->setLogOutput(std::move(sink));
    runAll();
    check(kept->got);

    const std::string path = dir + "/threads.log";
    Log::setup(2, Log::LogLevel::Info, path.c_str());
    runAll();
    Log::getInstance()->freeLogOutput();
    check(readFile(path));

    // As a front end sets it up: a machine's log writes the file, the process log shares it,
    // each under its own lock.
    const std::string shared = dir + "/shared.log";
    Log machine(Log::getInstance());
    // Runs before follow(), so that the machine's log already has a file output to share.
    machine.configure(2, Log::LogLevel::Info, shared.c_str());
    Log::getInstance()->follow(machine);
    {
        std::vector<std::thread> running;
        for (int t = 0; t < threads; ++t) {
            // t is captured by value because the loop changes it while the threads are running.
            running.emplace_back([&, t] {
                // Odd threads write through the machine's log and even ones through the process
                // log, two each, so the total that check() expects stays the same.
                Log& to = t % 2 ? machine : *Log::getInstance();
                for (int i = 0; i < perThread; ++i) {
                    to.output(Log::LogLevel::Info, "thread %d message %05d %s end\n", t, i,
                              padding.c_str());
                }
            });
        }
        for (auto& r : running) {
            r.join();
        }
    }
    // Both logs hold the same file output, so both have to release it before the file is read.
    Log::getInstance()->freeLogOutput();
    machine.freeLogOutput();
    check(readFile(shared));
}

// A machine's log: its parent's until it gets a level or an output of its own; then the two
// are independent. follow() shares the other's output and level.
TEST_F(LogTest, AMachinesLogIsItsParentsUntilConfigured) {
    struct Sink : LogOutput {
        void output(const char* text) override { got += text; }
        std::string got;
    };
    Log* process = Log::getInstance();
    // Shared, so the test can still read the text after the process log has moved on to another
    // output.
    auto processSink = std::make_shared<Sink>();
    process->setLogOutput(processSink);
    process->setLogLevel(Log::LogLevel::Warning);

    Log machine(process);
    // Info (0) lies below the parent's Warning (1) and is dropped, though the machine's log has
    // set no level itself.
    machine.output(Log::LogLevel::Info, "info\n");
    machine.output(Log::LogLevel::Warning, "warning\n");
    EXPECT_EQ(processSink->got, "warning\n") << "the parent's level and output";
    EXPECT_EQ(machine.getLogLevel(), Log::LogLevel::Warning);

    machine.setLogLevel(Log::LogLevel::Trace); // its own now, with no output: only errors
    CaptureStderr();
    machine.output(Log::LogLevel::Warning, "dropped\n");
    machine.output(Log::LogLevel::Error, "error\n");
    EXPECT_EQ(GetCapturedStderr(), "error\n");
    // The error went to standard error and not to the parent's sink: setting a level alone also
    // ends the use of the parent's output.
    EXPECT_EQ(processSink->got, "warning\n");

    auto machineSink = std::make_shared<Sink>();
    machine.setLogOutput(machineSink);
    machine.output(Log::LogLevel::Trace, "trace\n");
    // The machine's Trace level does not reach back to its parent, which still drops everything
    // below Warning.
    process->output(Log::LogLevel::Trace, "not at the process's level\n");
    EXPECT_EQ(machineSink->got, "trace\n");
    EXPECT_EQ(process->getLogLevel(), Log::LogLevel::Warning);

    // From here the process log writes to the machine's sink at Trace, so its own sink gets
    // nothing more.
    process->follow(machine);
    process->output(Log::LogLevel::Trace, "host\n");
    EXPECT_EQ(machineSink->got, "trace\nhost\n") << "one output, the machine's level";
    EXPECT_EQ(processSink->got, "warning\n");
    // Releases only the machine's hold on the sink; the process log keeps its own, along with the
    // Trace level that lets the Info message through.
    machine.freeLogOutput();
    process->output(Log::LogLevel::Info, "still shared\n");
    EXPECT_EQ(machineSink->got, "trace\nhost\nstill shared\n") << "the process keeps its share";
}

} // namespace
