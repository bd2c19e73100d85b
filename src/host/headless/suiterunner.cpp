/*
 * Runs each case folder of a suite as a child process and judges it by its exit status and JSON
 * report. run() picks this shard's cases into results, keeps up to settings.jobs children going,
 * and hands each to start(), which turns the case's files into a command line, and after waitpid
 * to finish(), which compares or rewrites the expectations. Job and Case share an index, so a
 * finished pid leads back to both. The child writes into a scratch folder that must outlast the
 * loop, since finish() reads from it. junitXml() formats results once the runs are over.
 */
#include "host/headless/suiterunner.h"

#include "host/common/boundedread.h"
#include "host/common/pngwriter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Bytes of a small text file; empty when there is none. Case files are a few kilobytes.
std::string readFile(const std::string& path, std::size_t limit = std::size_t{16} << 20) {
    BoundedRead file = BoundedRead::file(path, limit);
    file.bytes.resize(std::min(file.bytes.size(), limit));
    return std::move(file.bytes);
}

bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.flush();
    return static_cast<bool>(out);
}

// A scratch folder for the runs' outputs, removed with what is in it.
class Scratch {
public:
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "velmo-suite-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a scratch folder in " +
                                     fs::temp_directory_path().string());
        }
        dir = pattern;
    }
    ~Scratch() {
        std::error_code error;
        fs::remove_all(dir, error);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::string path(const std::string& name) const { return dir + "/" + name; }

private:
    std::string dir;
};

// One line of memory.txt: "AAAAAA: xx xx ..." as --dump-mem prints it.
struct MemoryLine {
    uint32_t address = 0;
    std::vector<uint8_t> bytes;
};

// Reads the text line by line into ranges, so one MemoryLine may hold many lines: 16 bytes at
// 000100 followed by a line at 000110 become one range of 32. Blank lines are skipped but counted,
// so an error names the line an editor shows.
std::vector<MemoryLine> parseMemory(const std::string& text) {
    std::vector<MemoryLine> ranges;
    std::size_t at = 0;
    int number = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        if (line.find_first_not_of(" \t\r") == std::string::npos) {
            continue;
        }
        char* rest = nullptr;
        const unsigned long address = std::strtoul(line.c_str(), &rest, 16);
        if (rest == line.c_str() || *rest != ':' || address >= 0x1000000) {
            throw std::runtime_error("memory.txt line " + std::to_string(number) +
                                     ": expected \"ADDRESS: xx xx ...\"");
        }
        MemoryLine m{static_cast<uint32_t>(address), {}};
        for (const char* p = rest + 1; *p != 0;) {
            if (*p == ' ' || *p == '\t' || *p == '\r') {
                ++p;
                continue;
            }
            char* after = nullptr;
            const unsigned long byte = std::strtoul(p, &after, 16);
            // strtoul must stop exactly two characters on: a lone 5 ends at p + 1 and 0a0b at p +
            // 4, and both are refused.
            if (after != p + 2 || byte > 0xFF) {
                throw std::runtime_error("memory.txt line " + std::to_string(number) +
                                         ": expected two hex digits a byte");
            }
            m.bytes.push_back(static_cast<uint8_t>(byte));
            p = after;
        }
        // Lines that go on where the last ended are one range.
        if (!ranges.empty() && ranges.back().address + ranges.back().bytes.size() == m.address) {
            ranges.back().bytes.insert(ranges.back().bytes.end(), m.bytes.begin(), m.bytes.end());
        } else if (!m.bytes.empty()) {
            // An address with no bytes after it starts no range, so start() never asks for a dump
            // of length 0.
            ranges.push_back(std::move(m));
        }
    }
    return ranges;
}

// memory.txt's text for ranges, as --dump-mem prints it.
std::string memoryText(const std::vector<MemoryLine>& ranges) {
    // Breaks each range into lines of 16 bytes: 20 bytes at 0x100 give 000100 with 16 and 000110
    // with 4, which parseMemory() joins again.
    std::string out;
    for (const MemoryLine& m : ranges) {
        for (std::size_t offset = 0; offset < m.bytes.size(); offset += 16) {
            char text[32];
            std::snprintf(text, sizeof text,
                          "%06lx:", static_cast<unsigned long>(m.address + offset));
            out += text;
            for (std::size_t i = offset; i < m.bytes.size() && i < offset + 16; ++i) {
                std::snprintf(text, sizeof text, " %02x", m.bytes[i]);
                out += text;
            }
            out += '\n';
        }
    }
    return out;
}

// The "memory" entries of a run's report, in order.
std::vector<MemoryLine> reportMemory(const std::string& json) {
    std::vector<MemoryLine> out;
    const std::string key = "{\"address\": ";
    // Finds entries by their literal text instead of parsing JSON, so it depends on the report's
    // exact spacing and on "address" being the first field of an entry.
    for (std::size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1)) {
        MemoryLine m;
        // The report gives the address in decimal, unlike the hex of memory.txt.
        m.address =
            static_cast<uint32_t>(std::strtoul(json.c_str() + at + key.size(), nullptr, 10));
        const std::size_t hex = json.find("\"bytes\": \"", at);
        if (hex == std::string::npos) {
            break;
        }
        for (std::size_t i = hex + 10; i + 1 < json.size() && json[i] != '"'; i += 2) {
            m.bytes.push_back(static_cast<uint8_t>(std::stoi(json.substr(i, 2), nullptr, 16)));
        }
        out.push_back(std::move(m));
    }
    return out;
}

// The "screen" lines of a run's report as a text picture.
std::string reportScreen(const std::string& json) {
    std::string out;
    const std::size_t start = json.find("\"screen\": [");
    if (start == std::string::npos) {
        return out;
    }
    const std::size_t end = json.find(']', start);
    // 11 is the length of the searched text. at moves from a line's opening quote to its closing
    // one, so the next search finds the following line.
    for (std::size_t at = json.find('"', start + 11); at < end; at = json.find('"', at + 1)) {
        const std::size_t close = json.find('"', at + 1);
        out += json.substr(at + 1, close - at - 1) + "\n";
        at = close;
    }
    return out;
}

// The run's last message line on standard error that names a problem.
std::string lastProblem(const std::string& output) {
    const std::size_t at = output.rfind("velmo-headless: ");
    if (at == std::string::npos) {
        return {};
    }
    // 16 is the length of the prefix. With no newline after it find gives npos and the count stays
    // larger than the rest, which substr cuts at the end of the output.
    return output.substr(at + 16, output.find('\n', at) - at - 16);
}

std::string xmlEscape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '<':
            out += "&lt;";
            continue;
        case '>':
            out += "&gt;";
            continue;
        case '&':
            out += "&amp;";
            continue;
        case '"':
            out += "&quot;";
            continue;
        default:
            break;
        }
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            out += '?'; // not allowed in XML 1.0
        } else if (c >= 0x80) {
            // Whole UTF-8 sequences only; a device's Shift-JIS bytes are not text here.
            const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
            // The lead byte sets the length and the whole sequence must fit in the text: C3 A9 is
            // kept as two bytes, while a C3 at the very end fails here and becomes '?'.
            bool valid = length != 0 && c < 0xF5 && i + length <= text.size();
            for (int k = 1; valid && k < length; ++k) {
                valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
            }
            if (valid) {
                out.append(text, i, static_cast<std::size_t>(length));
                i += static_cast<std::size_t>(length) - 1;
            } else {
                out += '?';
            }
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

} // namespace

// What one run carries from start() to finish(): scratch paths, the expectations read from the
// case folder, and the process.
struct SuiteRunner::Job {
    std::size_t index = 0;
    pid_t pid = -1;
    std::string outPath;
    std::string reportPath;
    std::string pngPath;
    std::string screenFile; // screen.txt or screen.png, when the case has one
    std::vector<MemoryLine> memory;
    int expectedStatus = 0;
    bool expectsNothing = false; // no screen, memory or status file
    std::chrono::steady_clock::time_point started;
};

SuiteRunner::SuiteRunner(Settings s) : settings(std::move(s)) {}

// Walks the whole tree, so a case folder may lie inside another; dir itself counts as ".". A dir
// that cannot be opened gives an empty list.
std::vector<std::string> SuiteRunner::findCases(const std::string& dir) {
    std::vector<std::string> found;
    std::error_code error;
    if (fs::is_regular_file(fs::path(dir) / "args", error)) {
        found.push_back(".");
    }
    for (auto it = fs::recursive_directory_iterator(dir, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_directory(error) && fs::is_regular_file(it->path() / "args", error)) {
            found.push_back(fs::relative(it->path(), dir).string());
        }
    }
    // Directory order is unspecified, and the shards of separate processes must agree on each
    // case's index.
    std::sort(found.begin(), found.end());
    return found;
}

// Goes through the text once, adding to word until white space ends it. Quoted and plain parts
// that touch join up: a"b c"d is the one word ab cd.
std::vector<std::string> SuiteRunner::splitArgs(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A '#' starts a comment only where a word could start; a#b keeps it. i stops on the
        // newline, which the loop steps over.
        if (c == '#' && !inWord) {
            i = std::min(text.find('\n', i), text.size());
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (inWord) {
                words.push_back(std::move(word));
                word.clear();
                inWord = false;
            }
            continue;
        }
        // Kept apart from word being empty, so that '' gives an empty argument.
        inWord = true;
        if (c == '\'' || c == '"') {
            const std::size_t close = text.find(c, i + 1);
            if (close == std::string::npos) {
                throw std::runtime_error(std::string("args: no closing ") + c);
            }
            word += text.substr(i + 1, close - i - 1);
            i = close;
        } else if (c == '\\' && i + 1 < text.size()) {
            // Takes the next character as it is, a blank, quote or '#' included; a backslash at
            // the very end of the text is kept by the branch below.
            word += text[++i];
        } else {
            word += c;
        }
    }
    if (inWord) {
        words.push_back(std::move(word));
    }
    return words;
}

// Builds the command line from the case's own args first and the suite's options after them, then
// forks. A case that cannot be started gets a message and no pid, and finish() is never called for
// it.
void SuiteRunner::start(Job& job, const std::string& scratch) {
    Case& c = results[job.index];
    const std::string id = std::to_string(job.index);
    job.outPath = scratch + "/" + id + ".out";
    job.reportPath = scratch + "/" + id + ".json";
    job.pngPath = scratch + "/" + id + ".png";
    job.started = std::chrono::steady_clock::now();

    std::vector<std::string> args{settings.program};
    try {
        const std::vector<std::string> words = splitArgs(readFile(c.folder + "/args"));
        args.insert(args.end(), words.begin(), words.end());
        job.memory = parseMemory(readFile(c.folder + "/memory.txt"));
    } catch (const std::exception& e) {
        c.message = e.what();
        return;
    }
    const std::string status = readFile(c.folder + "/status");
    if (!status.empty()) {
        job.expectedStatus = std::atoi(status.c_str());
    }
    for (const char* name : {"screen.txt", "screen.png"}) {
        if (fs::is_regular_file(c.folder + "/" + name)) {
            job.screenFile = name;
            break;
        }
    }
    job.expectsNothing = job.screenFile.empty() && job.memory.empty() && status.empty();
    // A rebaseline asks for the screen instead of stating one, so a changed picture does not fail
    // the run before finish() can store it.
    if (settings.rebaseline) {
        args.push_back("--dump-screen");
        if (job.screenFile == "screen.png") {
            args.insert(args.end(), {"--screenshot", job.pngPath});
        }
    } else if (!job.screenFile.empty()) {
        // The bare file name is enough, as the child changes to the case folder first.
        args.insert(args.end(), {"--expect-screen", job.screenFile});
    }
    for (const MemoryLine& m : job.memory) {
        char range[32];
        std::snprintf(range, sizeof range, "0x%x:%zu", m.address, m.bytes.size());
        args.insert(args.end(), {"--dump-mem", range});
    }
    args.insert(args.end(), {"--report", job.reportPath});

    // argv points into the strings of args, so args must not change from here to the exec.
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::fflush(nullptr);
    job.pid = ::fork();
    // The child leaves this block only by execv or _exit, so it never returns into run() or
    // removes the scratch folder through Scratch's destructor. A failed step gives 127, which
    // finish() reports as an unexpected status. The chdir comes before the execv, so
    // settings.program must hold from the case folder, as an absolute path does.
    if (job.pid == 0) {
        const int out = ::open(job.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = ::open("/dev/null", O_RDONLY);
        if (out < 0 || in < 0 || ::chdir(c.folder.c_str()) != 0) {
            ::_exit(127);
        }
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (job.pid < 0) {
        c.message = "cannot start a run";
    }
}

// Judges a run that has ended, in order: the exit status, then in a rebaseline the rewriting, else
// the memory. The screen is not compared here, as --expect-screen leaves that to the run itself.
void SuiteRunner::finish(Job& job, int rawStatus) {
    Case& c = results[job.index];
    c.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - job.started).count();
    c.output = readFile(job.outPath, std::size_t{1} << 20);
    // A run killed by a signal counts as -1, which no normal exit can give.
    const int status = WIFEXITED(rawStatus) ? WEXITSTATUS(rawStatus) : -1;
    const std::string report = readFile(job.reportPath);
    if (status != job.expectedStatus) {
        if (status == 4) {
            c.message = lastProblem(c.output);
        } else {
            c.message = "exit status " + std::to_string(status) + ", expected " +
                        std::to_string(job.expectedStatus);
            if (const std::string problem = lastProblem(c.output); !problem.empty()) {
                c.message += ": " + problem;
            }
        }
        return;
    }
    // Its own dumps come after those of the args.
    const std::vector<MemoryLine> all = reportMemory(report);
    // With one --dump-mem in args and two ranges in memory.txt the report has three entries and
    // got takes the last two. min() keeps the start inside when there are fewer.
    const std::vector<MemoryLine> got(
        all.end() - static_cast<std::ptrdiff_t>(std::min(all.size(), job.memory.size())),
        all.end());
    if (settings.rebaseline) {
        std::vector<std::string> changed;
        if (job.screenFile == "screen.png") {
            const std::string now = readFile(job.pngPath);
            if (now != readFile(c.folder + "/screen.png")) {
                writeFile(c.folder + "/screen.png", now);
                changed.push_back("screen.png");
            }
        } else if (job.screenFile == "screen.txt" || job.expectsNothing) {
            // A case that expects nothing yet gets the screen as its first expectation.
            const std::string screen = reportScreen(report);
            const std::string before = readFile(c.folder + "/screen.txt");
            if (screen != before) {
                int dots = 0;
                for (std::size_t i = 0; i < screen.size(); ++i) {
                    // Counts characters that differ from the old file at the same place, newlines
                    // aside; those past the old end count as changed.
                    dots += screen[i] != '\n' && (i >= before.size() || screen[i] != before[i]);
                }
                writeFile(c.folder + "/screen.txt", screen);
                changed.push_back(before.empty()
                                      ? "screen.txt (new)"
                                      : "screen.txt (" + std::to_string(dots) + " dots changed)");
            }
        }
        if (!job.memory.empty()) {
            const std::string now = memoryText(got);
            // Both sides go through memoryText(), so a hand-written layout or upper-case digits
            // alone do not cause a rewrite.
            if (now != memoryText(job.memory)) {
                writeFile(c.folder + "/memory.txt", now);
                changed.push_back("memory.txt");
            }
        }
        // The status matched, and a rebaseline takes everything else as the new truth, so the case
        // passes.
        c.passed = true;
        for (const std::string& what : changed) {
            c.message += (c.message.empty() ? "rewrote " : ", ") + what;
        }
        return;
    }
    for (std::size_t i = 0; i < job.memory.size(); ++i) {
        const MemoryLine& want = job.memory[i];
        // Matched by position, since the entries come in the order of the --dump-mem options; a
        // missing entry differs too and is shown as nothing.
        if (i >= got.size() || got[i].bytes != want.bytes) {
            char where[32];
            std::snprintf(where, sizeof where, "0x%06x", want.address);
            c.message = std::string("memory at ") + where + " differs: expected\n" +
                        memoryText({want}) + "got\n" +
                        (i < got.size() ? memoryText({got[i]}) : "nothing\n");
            if (!c.message.empty() && c.message.back() == '\n') {
                c.message.pop_back();
            }
            return;
        }
    }
    c.passed = true;
}

int SuiteRunner::run() {
    const std::vector<std::string> names = findCases(settings.dir);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // With shards 3 and shard 2 this takes cases 1, 4 and 7. shards must not be 0, and shard
        // counts from 1.
        if (i % settings.shards == settings.shard - 1) {
            Case c;
            c.name = names[i];
            c.folder = fs::absolute(fs::path(settings.dir) / names[i]).lexically_normal().string();
            // dir/. becomes dir/ when normalized, and the slash is cut, but not from the root
            // folder.
            if (c.folder.size() > 1 && c.folder.back() == '/') {
                c.folder.pop_back();
            }
            results.push_back(std::move(c));
        }
    }
    // Tests names and not results: a shard that gets no case out of a suite that has some is a
    // success.
    if (names.empty()) {
        std::fprintf(stderr, "velmo-headless: no case folder (one with an args file) under %s\n",
                     settings.dir.c_str());
        return 1;
    }
    const auto started = std::chrono::steady_clock::now();
    Scratch scratch;
    std::vector<Job> jobs(results.size());
    std::map<pid_t, std::size_t> running;
    std::size_t next = 0;
    std::size_t failed = 0;
    auto report = [&](const Case& c) {
        if (!c.passed) {
            ++failed;
        }
        std::string line = (c.passed ? "PASS " : "FAIL ") + c.name;
        if (!c.message.empty()) {
            line += ": " + c.message;
        }
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    };
    while (next < jobs.size() || !running.empty()) {
        // settings.jobs must be at least 1, or no run starts and the outer loop does not end.
        while (next < jobs.size() && running.size() < settings.jobs) {
            Job& job = jobs[next];
            job.index = next++;
            start(job, scratch.path(""));
            if (job.pid > 0) {
                running.emplace(job.pid, job.index);
            } else {
                report(results[job.index]);
            }
        }
        if (running.empty()) {
            continue;
        }
        int raw = 0;
        const pid_t done = ::waitpid(-1, &raw, 0);
        const auto it = running.find(done);
        if (done < 0 || it == running.end()) {
            continue;
        }
        finish(jobs[it->second], raw);
        report(results[it->second]);
        running.erase(it);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%zu passed, %zu failed\n", results.size() - failed, failed);
    if (!settings.junit.empty() && !writeFile(settings.junit, junitXml(seconds))) {
        std::fprintf(stderr, "velmo-headless: cannot write the JUnit report %s\n",
                     settings.junit.c_str());
        return 1;
    }
    return failed == 0 ? 0 : 4;
}

// Counts the failures again, as run() keeps its count to itself, and lists the cases in name order
// with the captured output of each.
std::string SuiteRunner::junitXml(double seconds) const {
    std::size_t failures = 0;
    for (const Case& c : results) {
        failures += c.passed ? 0 : 1;
    }
    char time[32];
    std::snprintf(time, sizeof time, "%.3f", seconds);
    const std::string counts = " tests=\"" + std::to_string(results.size()) + "\" failures=\"" +
                               std::to_string(failures) + "\" errors=\"0\"";
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<testsuites name=\"velmo-headless\"" + counts + " time=\"" + time + "\">\n";
    out += "  <testsuite name=\"" + xmlEscape(settings.dir) + "\"" + counts +
           " skipped=\"0\" time=\"" + time + "\">\n";
    for (const Case& c : results) {
        std::snprintf(time, sizeof time, "%.3f", c.seconds);
        out += "    <testcase name=\"" + xmlEscape(c.name) + "\" classname=\"" +
               xmlEscape(fs::path(settings.dir).filename().string()) + "\" time=\"" + time + "\"";
        if (c.passed && c.output.empty()) {
            out += "/>\n";
            continue;
        }
        out += ">\n";
        // A passed case's message, such as what a rebaseline rewrote, is left out of the report.
        if (!c.passed) {
            out += "      <failure message=\"" + xmlEscape(c.message) + "\" type=\"failure\">" +
                   xmlEscape(c.message) + "</failure>\n";
        }
        if (!c.output.empty()) {
            out += "      <system-out>" + xmlEscape(c.output) + "</system-out>\n";
        }
        out += "    </testcase>\n";
    }
    return out + "  </testsuite>\n</testsuites>\n";
}
