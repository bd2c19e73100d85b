#pragma once

#include <cstdint>
#include <string>
#include <vector>

// velmo-headless --suite DIR: every case folder under DIR run as its own velmo-headless,
// several at once. A case folder holds an `args` file (the options and the program, split as
// a shell would, '#' starting a comment; paths are taken from the case folder) and what the
// run must give: `screen.txt` or `screen.png` (the window at the end), `memory.txt` (lines of
// the --dump-mem format) and `status` (the exit status, 0 when there is none).
class SuiteRunner {
public:
    struct Settings {
        std::string dir;
        std::string program; // velmo-headless itself, for the runs
        unsigned jobs = 1;
        std::string junit;       // JUnit XML report; empty: none
        bool rebaseline = false; // rewrite the expected files from the runs
        unsigned shard = 1;      // run the shard-th of shards parts: cases i with
        unsigned shards = 1;     // i % shards == shard - 1, in name order
    };

    struct Case {
        std::string name; // the folder's path below dir
        std::string folder;
        bool passed = false;
        std::string message; // why it failed, or what a rebaseline changed
        std::string output;  // the run's standard output and error
        double seconds = 0;
    };

    explicit SuiteRunner(Settings settings);

    // Case folders under dir: folders with an `args` file, by name.
    static std::vector<std::string> findCases(const std::string& dir);
    // The words of an args file; std::runtime_error for an unclosed quote.
    static std::vector<std::string> splitArgs(const std::string& text);

    // Runs the cases, printing a line for each and a summary; the exit status (0: all passed,
    // 4: one failed, 1: no case or an output that cannot be written).
    int run();
    const std::vector<Case>& cases() const { return results; }
    // The results as JUnit XML.
    std::string junitXml(double seconds) const;

private:
    // One run's work: what was started for a case and where its outputs go.
    struct Job;
    void start(Job& job, const std::string& scratch);
    void finish(Job& job, int rawStatus);

    Settings settings;
    std::vector<Case> results;
};
