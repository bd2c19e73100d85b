/*
 * Tests how an args file is split into words and how the case folders of a suite are found below a
 * root folder.
 */
#include "host/headless/suiterunner.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(SuiteRunner, ArgsAreSplitAsAShellWould) {
    // Quoted pieces that touch join into one word, an empty pair of quotes still gives a word, and
    // # starts a comment only at the beginning of a word, so x#y stays whole.
    struct Case {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"", {}},
        {"  prog.exf\n", {"prog.exf"}},
        {"--clock \"2024-02-29 23:59:58\" --press 0:up\n",
         {"--clock", "2024-02-29 23:59:58", "--press", "0:up"}},
        {"# a comment\n--slices 10 # why\nprog.exf", {"--slices", "10", "prog.exf"}},
        {"'it''s' a\\ b x#y", {"its", "a b", "x#y"}},
        {"\"\"", {""}},
        {"a\r\nb\t c", {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SuiteRunner::splitArgs(c.text), c.words) << c.text;
    }
    EXPECT_THROW(SuiteRunner::splitArgs("--clock \"2024"), std::runtime_error);
}

TEST(SuiteRunner, CasesAreTheFoldersWithArgsInNameOrder) {
    TempDir dir;
    dir.mkdir("b/nested");
    dir.mkdir("a");
    dir.mkdir("c");
    dir.write("b/nested/args", "x");
    dir.write("a/args", "x");
    dir.write("c/screen.txt", "not a case without args");
    // Names are relative to the root; c is left out because it holds no args file.
    EXPECT_EQ(SuiteRunner::findCases(dir.root()), (std::vector<std::string>{"a", "b/nested"}));
    // The folder itself may be the one case.
    dir.write("args", "x");
    EXPECT_EQ(SuiteRunner::findCases(dir.root()), (std::vector<std::string>{".", "a", "b/nested"}));
}

} // namespace
