#pragma once

// Runs velmo-headless as a user would and keeps what it printed.

#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

struct HeadlessRun {
    int status = -1;
    std::string out;
    std::string err;
};

// The assembled example name.exf of the build.
inline std::string example(const std::string& name) {
    return std::string(VELMO_BINARY_DIR) + "/examples/" + name + ".exf";
}

// Quotes an argument for the shell.
inline std::string quoted(const std::string& arg) {
    std::string q = "'";
    for (char c : arg) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

// velmo-headless with args, HOME pointing at an empty folder unless --home is given; run in
// cwd when one is given, after the shell command before (such as a ulimit) when one is given.
inline HeadlessRun runHeadless(const std::vector<std::string>& args, const std::string& cwd = {},
                               const std::string& before = {}) {
    TempDir scratch;
    std::string cmd = cwd.empty() ? std::string() : "cd " + quoted(cwd) + " && ";
    cmd += before.empty() ? std::string() : before + " && ";
    cmd += "HOME=" + quoted(scratch.root()) + " " +
           quoted(std::string(VELMO_BINARY_DIR) + "/velmo-headless");
    for (const std::string& a : args) {
        cmd += ' '; // appended apart: GCC 12 at -O3 warns falsely about " " + quoted(a)
        cmd += quoted(a);
    }
    cmd += " >" + quoted(scratch.path("out")) + " 2>" + quoted(scratch.path("err")) + " </dev/null";
    const int raw = std::system(cmd.c_str());
    HeadlessRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = TempDir::read(scratch.path("out"));
    run.err = TempDir::read(scratch.path("err"));
    return run;
}

// Compares text with tests/e2e/golden/name.txt; with VELMO_REGOLD set, rewrites the file.
inline void expectGolden(const std::string& name, const std::string& text) {
    const std::string path = std::string(VELMO_SOURCE_DIR) + "/tests/e2e/golden/" + name + ".txt";
    if (std::getenv("VELMO_REGOLD") != nullptr) {
        std::ofstream(path, std::ios::binary) << text;
        return;
    }
    EXPECT_EQ(text, TempDir::read(path)) << "golden " << name << " (VELMO_REGOLD=1 rewrites it)";
}
