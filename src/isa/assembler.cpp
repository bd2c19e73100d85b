/*
 * Turns assembly source into a byte image in repeated passes. assembleFile and assembleText clear
 * old results, then readSource and parseLine check syntax, follow includes and build statements_.
 * run repeats pass until instruction lengths and symbols settle, because lengths depend on
 * addresses and addresses on lengths; one final pass emits bytes and reports bad values. Expr
 * computes operand values, looking names up in the current pass's table before the previous one's.
 * Errors are collected instead of ending the work at the first. checkPlacement, labels, listing
 * and exf use what run leaves behind, so they come after it.
 */
#include "isa/assembler.h"

#include "base/descriptor.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int maxIncludeDepth = 16;
// A changed length moves later addresses, which can change other lengths; this bound ends the loop
// even when they never settle.
constexpr int maxPasses = 64;
constexpr uint32_t maxImage = 0x120000; // device memory

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) {
        s.remove_prefix(1);
    }
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) {
        s.remove_suffix(1);
    }
    return s;
}

std::string lower(std::string_view s) {
    std::string r(s);
    for (char& c : r) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return r;
}

bool identStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}
bool identChar(char c) {
    return identStart(c) || std::isdigit(static_cast<unsigned char>(c));
}

// d0-d3 / a0-a3: returns 'd' or 'a' and the number, else 0.
char registerName(std::string_view s, unsigned* number) {
    const std::string l = lower(trim(s));
    // Spaces and case do not matter, so " D2 " gives 'd' and 2. For anything else *number is left
    // as it was.
    if (l.size() == 2 && (l[0] == 'd' || l[0] == 'a') && l[1] >= '0' && l[1] <= '3') {
        *number = static_cast<unsigned>(l[1] - '0');
        return l[0];
    }
    return 0;
}

// These names can be neither labels nor .equ names, in either case, because an operand spelled
// this way is read as a register.
bool reserved(std::string_view s) {
    unsigned n = 0;
    const std::string l = lower(s);
    return registerName(s, &n) != 0 || l == "psw" || l == "mdr";
}

// Position of the first character outside quotes that starts `mark` (a '\' in quotes escapes
// the next character), or npos.
std::size_t outsideQuotes(std::string_view s, std::string_view mark) {
    // Holds the quote character that is open, or 0. A quote of the other kind inside is plain
    // text, and one that is never closed hides the rest of the line.
    char quote = 0;
    for (std::size_t k = 0; k < s.size(); ++k) {
        const char c = s[k];
        if (quote) {
            if (c == '\\') {
                ++k;
            } else if (c == quote) {
                quote = 0;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (s.substr(k).starts_with(mark)) {
            return k;
        }
    }
    return std::string_view::npos;
}

// Position after the comment-free part of a line (a ';' outside quotes starts a comment).
std::size_t commentStart(std::string_view s) {
    // npos is larger than any size, so a line without a comment gives its full length.
    return std::min(outsideQuotes(s, ";"), s.size());
}

// Position of a "//" outside quotes, or npos.
std::size_t slashesAt(std::string_view s) {
    return outsideQuotes(s, "//");
}

// Splits at commas outside parentheses and quotes.
std::vector<std::string_view> splitArgs(std::string_view s) {
    std::vector<std::string_view> parts;
    s = trim(s);
    // No text means no operands, whereas "1," gives "1" and an empty part, which callers can then
    // refuse.
    if (s.empty()) {
        return parts;
    }
    int depth = 0;
    char quote = 0;
    std::size_t start = 0;
    for (std::size_t k = 0; k < s.size(); ++k) {
        const char c = s[k];
        if (quote) {
            if (c == '\\') {
                ++k;
            } else if (c == quote) {
                quote = 0;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (c == ',' && depth == 0) {
            // In "(4,a0), d1" the first comma is at depth 1, so the parts are "(4,a0)" and "d1".
            parts.push_back(trim(s.substr(start, k - start)));
            start = k + 1;
        }
    }
    parts.push_back(trim(s.substr(start)));
    return parts;
}

// Decodes a quoted string with C escapes; false on a malformed literal.
bool parseString(std::string_view s, std::string* out) {
    s = trim(s);
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') {
        return false;
    }
    out->clear();
    for (std::size_t k = 1; k + 1 < s.size(); ++k) {
        char c = s[k];
        // A bare quote inside means the text holds more than one literal, such as "a", "b", so it
        // is refused.
        if (c == '"') {
            return false;
        }
        if (c != '\\') {
            out->push_back(c);
            continue;
        }
        // The backslash must be followed by a character other than the closing quote, which is the
        // last one in s.
        if (++k + 1 >= s.size()) {
            return false;
        }
        switch (s[k]) {
        case 'n':
            c = '\n';
            break;
        case 't':
            c = '\t';
            break;
        case 'r':
            c = '\r';
            break;
        case '0':
            // The result is a std::string with a length, so zero bytes inside it are kept.
            c = '\0';
            break;
        case '\\':
        case '"':
        case '\'':
            c = s[k];
            break;
        case 'x': {
            unsigned v = 0;
            int digits = 0;
            // At most two digits are taken, and never the closing quote: "\x414" gives 'A'
            // followed by '4'.
            while (digits < 2 && k + 2 < s.size() &&
                   std::isxdigit(static_cast<unsigned char>(s[k + 1]))) {
                const char h = static_cast<char>(std::tolower(static_cast<unsigned char>(s[++k])));
                v = v * 16 + static_cast<unsigned>(h <= '9' ? h - '0' : h - 'a' + 10);
                ++digits;
            }
            if (digits == 0) {
                return false;
            }
            c = static_cast<char>(v);
            break;
        }
        default:
            return false;
        }
        out->push_back(c);
    }
    return true;
}

// Recursive-descent expression evaluator over 64-bit integers.
class Expr {
public:
    using Lookup = bool (*)(const void* ctx, std::string_view name, int64_t* value);

    Expr(std::string_view text, const void* ctx, Lookup lookup, uint32_t here)
        : s(text), ctx(ctx), lookup(lookup), here(here) {}

    // Computes the value once from the start of the text; pos and allKnown are not reset, so an
    // Expr serves for one call. On success *known tells whether all names were found; with unknown
    // names the value is provisional, as they count as 0. On failure *out and *known are not
    // written.
    bool evaluate(int64_t* out, bool* known, std::string* error) {
        int64_t v = 0;
        if (!orExpr(&v)) {
            *error = message.empty() ? "bad expression '" + std::string(trim(s)) + "'" : message;
            return false;
        }
        skip();
        // The grammar stops at the first thing it cannot use, so text left over, as in "1 2", is
        // an error here.
        if (pos != s.size()) {
            *error = "bad expression '" + std::string(trim(s)) + "'";
            return false;
        }
        *out = v;
        *known = allKnown;
        return true;
    }

private:
    void skip() {
        while (pos < s.size() && std::isspace(static_cast<unsigned char>(s[pos]))) {
            ++pos;
        }
    }
    bool eat(std::string_view t) {
        skip();
        if (s.substr(pos, t.size()) == t) {
            pos += t.size();
            return true;
        }
        return false;
    }
    // One level of left-associative operators: next reads an operand of the tighter level, then
    // each operator found folds another operand into *v. For "10-3-2" the value goes 10, 7, 5.
    // Where no operator of this level follows, it returns true and leaves the text to its caller.
    template <typename Next, typename Apply>
    bool binary(Next next, std::initializer_list<std::string_view> ops, Apply apply, int64_t* v) {
        if (!(this->*next)(v)) {
            return false;
        }
        for (;;) {
            skip();
            std::string_view found;
            for (std::string_view op : ops) {
                // "<" must not take the first half of "<<" and so on.
                if (s.substr(pos, op.size()) == op) {
                    found = op;
                    break;
                }
            }
            if (found.empty()) {
                return true;
            }
            pos += found.size();
            int64_t r = 0;
            if (!(this->*next)(&r) || !apply(found, v, r)) {
                return false;
            }
        }
    }
    // The loosest level. Each level calls the next tighter one: |, ^, &, shifts, + and -, then * /
    // %, then the signs. So "1|2+3*4" is 1|14, which is 15.
    bool orExpr(int64_t* v) {
        return binary(
            &Expr::xorExpr, {"|"},
            [](auto, int64_t* a, int64_t b) {
                *a |= b;
                return true;
            },
            v);
    }
    bool xorExpr(int64_t* v) {
        return binary(
            &Expr::andExpr, {"^"},
            [](auto, int64_t* a, int64_t b) {
                *a ^= b;
                return true;
            },
            v);
    }
    bool andExpr(int64_t* v) {
        return binary(
            &Expr::shiftExpr, {"&"},
            [](auto, int64_t* a, int64_t b) {
                *a &= b;
                return true;
            },
            v);
    }
    bool shiftExpr(int64_t* v) {
        return binary(
            &Expr::addExpr, {"<<", ">>"},
            [this](std::string_view op, int64_t* a, int64_t b) {
                // C++ leaves shifts outside 0 to 63 undefined for 64-bit values. The left shift
                // goes through unsigned, and the right shift keeps the sign: -8 >> 1 is -4.
                if (b < 0 || b > 63) {
                    message = "shift count out of range";
                    return false;
                }
                *a = op == "<<" ? static_cast<int64_t>(static_cast<uint64_t>(*a) << b) : *a >> b;
                return true;
            },
            v);
    }
    // Sums are formed in unsigned arithmetic, where overflow wraps; in signed arithmetic it would
    // be undefined.
    bool addExpr(int64_t* v) {
        return binary(
            &Expr::mulExpr, {"+", "-"},
            [](std::string_view op, int64_t* a, int64_t b) {
                *a =
                    op == "+"
                        ? static_cast<int64_t>(static_cast<uint64_t>(*a) + static_cast<uint64_t>(b))
                        : static_cast<int64_t>(static_cast<uint64_t>(*a) -
                                               static_cast<uint64_t>(b));
                return true;
            },
            v);
    }
    bool mulExpr(int64_t* v) {
        return binary(
            &Expr::unary, {"*", "/", "%"},
            [this](std::string_view op, int64_t* a, int64_t b) {
                if (op == "*") {
                    *a = static_cast<int64_t>(static_cast<uint64_t>(*a) * static_cast<uint64_t>(b));
                    return true;
                }
                if (b == 0) {
                    if (!allKnown) {
                        *a = 0; // a forward reference may still be 0 in this pass
                        return true;
                    }
                    message = "division by zero";
                    return false;
                }
                // The quotient, 2 to the 63rd, does not fit in int64_t, and the remainder is
                // undefined for the same pair.
                if (*a == INT64_MIN && b == -1) {
                    message = "value out of range";
                    return false;
                }
                *a = op == "/" ? *a / b : *a % b;
                return true;
            },
            v);
    }
    // Signs nest by recursion and bind tighter than any binary operator: "-~0" is 1. Negation is
    // done in unsigned arithmetic, so the lowest value maps to itself without undefined behaviour.
    bool unary(int64_t* v) {
        if (eat("-")) {
            if (!unary(v)) {
                return false;
            }
            *v = static_cast<int64_t>(0 - static_cast<uint64_t>(*v));
            return true;
        }
        if (eat("~")) {
            if (!unary(v)) {
                return false;
            }
            *v = ~*v;
            return true;
        }
        if (eat("+")) {
            return unary(v);
        }
        return primary(v);
    }
    bool primary(int64_t* v) {
        skip();
        if (eat("(")) {
            // Parentheses start again at the loosest level, and the recursion leaves pos just
            // after the closing one.
            if (!orExpr(v) || !eat(")")) {
                return false;
            }
            return true;
        }
        if (pos >= s.size()) {
            return false;
        }
        const char c = s[pos];
        if (c == '\'') {
            // 'c' or '\n'
            std::size_t end = s.find('\'', pos + 1);
            // In '\'' the first quote found is the escaped one, at pos + 2, so the search
            // continues at pos + 3 for the closing one.
            if (end != std::string_view::npos && end == pos + 2 && s[pos + 1] == '\\') {
                end = s.find('\'', pos + 3);
            }
            if (end == std::string_view::npos) {
                return false;
            }
            std::string decoded;
            // Rewrapped in double quotes so that parseString can decode the same escapes as in
            // .ascii.
            std::string quoted = "\"" + std::string(s.substr(pos + 1, end - pos - 1)) + "\"";
            if (!parseString(quoted, &decoded) || decoded.size() != 1) {
                return false;
            }
            *v = static_cast<unsigned char>(decoded[0]);
            pos = end + 1;
            return true;
        }
        // A leading 0 alone does not change the base, so "010" is ten; hexadecimal needs 0x and
        // binary 0b.
        if (std::isdigit(static_cast<unsigned char>(c))) {
            int base = 10;
            if (c == '0' && pos + 1 < s.size() && (s[pos + 1] == 'x' || s[pos + 1] == 'X')) {
                base = 16;
                pos += 2;
            } else if (c == '0' && pos + 1 < s.size() && (s[pos + 1] == 'b' || s[pos + 1] == 'B')) {
                base = 2;
                pos += 2;
            }
            uint64_t r = 0;
            int digits = 0;
            // The whole run of letters and digits belongs to the number, so "12ab" is a bad number
            // and not 12 followed by a name.
            while (pos < s.size() && std::isalnum(static_cast<unsigned char>(s[pos]))) {
                const char h = static_cast<char>(std::tolower(static_cast<unsigned char>(s[pos])));
                const int d = std::isdigit(static_cast<unsigned char>(h)) ? h - '0'
                              : (h >= 'a' && h <= 'f')                    ? h - 'a' + 10
                                                                          : 99;
                if (d >= base) {
                    message = "bad number in '" + std::string(trim(s)) + "'";
                    return false;
                }
                // Below this bound r * 16 + 15 still fits in 64 bits, so the multiplication cannot
                // wrap for any of the three bases.
                if (r > (UINT64_MAX >> 4)) {
                    message = "value out of range";
                    return false;
                }
                r = r * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
                ++pos;
                ++digits;
            }
            // A bare "0x" has no digits; the empty message makes evaluate use its general "bad
            // expression" text.
            if (digits == 0 || r > static_cast<uint64_t>(INT64_MAX)) {
                message = digits == 0 ? "" : "value out of range";
                return false;
            }
            *v = static_cast<int64_t>(r);
            return true;
        }
        if (identStart(c)) {
            std::size_t end = pos;
            while (end < s.size() && identChar(s[end])) {
                ++end;
            }
            const std::string_view name = s.substr(pos, end - pos);
            pos = end;
            // A single dot is the address of the current location; a longer name such as ".loop"
            // is an ordinary symbol.
            if (name == ".") {
                *v = here;
                return true;
            }
            if (reserved(name)) {
                message = "register '" + std::string(name) + "' used as a value";
                return false;
            }
            // Unknown is not a failure here: 0 stands in so that the rest of the expression is
            // still checked, and eval decides whether that is acceptable.
            if (!lookup(ctx, name, v)) {
                *v = 0;
                allKnown = false;
                undefinedName = name;
            }
            return true;
        }
        return false;
    }

public:
    // The unknown name read last, as a view into the expression's text, so it must be used while
    // that text exists.
    std::string_view undefinedName;

private:
    std::string_view s;
    const void* ctx;
    Lookup lookup;
    uint32_t here;
    std::size_t pos = 0;
    bool allKnown = true;
    std::string message;
};

struct LookupCtx {
    const std::map<std::string, int64_t, std::less<>>* current;
    const std::map<std::string, int64_t, std::less<>>* previous;
};

bool lookupSymbol(const void* ctx, std::string_view name, int64_t* value) {
    const auto* c = static_cast<const LookupCtx*>(ctx);
    // A name already passed in this round has its newest value in current. A forward reference is
    // found in previous, with the address it had one pass ago.
    for (const auto* table : {c->current, c->previous}) {
        const auto it = table->find(name);
        if (it != table->end()) {
            *value = it->second;
            return true;
        }
    }
    return false;
}

// Keeps the slash so that a file name can be appended directly: "src/a.s" gives "src/" and "a.s"
// gives an empty string.
std::string directoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

// Parts that are 0 are left out: "a.s:12:5: message" with both, "a.s: message" for an error about
// the whole file.
std::string Assembler::Diagnostic::text() const {
    std::string t = file + ":";
    if (line > 0) {
        t += std::to_string(line) + ":";
        if (column > 0) {
            t += std::to_string(column) + ":";
        }
    }
    return t + " " + message;
}

std::string Assembler::Diagnostic::render() const {
    std::string t = text();
    if (line <= 0) {
        return t;
    }
    t += "\n" + source + "\n";
    // Tabs stay tabs so that the caret lines up however the terminal shows them.
    const std::size_t before =
        column > 0 ? std::min(static_cast<std::size_t>(column - 1), source.size()) : 0;
    for (std::size_t k = 0; k < before; ++k) {
        t += source[k] == '\t' ? '\t' : ' ';
    }
    return t + "^";
}

void Assembler::error(const std::string& file, int line, int column, std::size_t sourceLine,
                      const std::string& message) {
    // Up to maxErrors + 1 entries are kept, the last being the notice that the rest was dropped.
    // Later errors are ignored.
    if (diagnostics_.size() > maxErrors) {
        return;
    }
    Diagnostic d;
    d.file = file;
    d.line = line;
    d.column = column;
    // The last one shown stands at the first error left out.
    d.message = diagnostics_.size() == maxErrors
                    ? "too many errors, stopped after " + std::to_string(maxErrors)
                    : message;
    if (line > 0 && sourceLine < lines_.size()) {
        d.source = lines_[sourceLine].text;
    }
    errors_.push_back(d.text());
    diagnostics_.push_back(std::move(d));
    // SIZE_MAX sorts after any real line, which puts whole-file errors and the closing notice at
    // the end.
    errorOrder_.push_back(line > 0 && diagnostics_.size() <= maxErrors ? sourceLine : SIZE_MAX);
}

void Assembler::sortErrors() {
    // Syntax errors are found while reading, the others in the passes: show them by line.
    std::vector<std::size_t> index(diagnostics_.size());
    for (std::size_t k = 0; k < index.size(); ++k) {
        index[k] = k;
    }
    // Order is by index in lines_, which counts across all files in reading order, so errors in an
    // included file come between the lines around its .include. A stable sort keeps errors of one
    // line in the order found.
    std::stable_sort(index.begin(), index.end(),
                     [&](std::size_t a, std::size_t b) { return errorOrder_[a] < errorOrder_[b]; });
    std::vector<Diagnostic> diagnostics;
    std::vector<std::string> errors;
    std::vector<std::size_t> order;
    for (const std::size_t k : index) {
        diagnostics.push_back(std::move(diagnostics_[k]));
        errors.push_back(std::move(errors_[k]));
        order.push_back(errorOrder_[k]);
    }
    // The three lists run in parallel and must be reordered together.
    diagnostics_ = std::move(diagnostics);
    errors_ = std::move(errors);
    errorOrder_ = std::move(order);
}

// Column 0 means no particular operand, so the error points at the statement's first word.
void Assembler::error(const Statement& s, int column, const std::string& message) {
    error(s.file, s.line, column > 0 ? column : s.column, s.sourceLine, message);
}

// Both entry points call this first, so an Assembler can be used again. firstOutput_ and firstOrg_
// point into statements_ and must not outlive its contents.
void Assembler::reset() {
    including_.clear();
    sourceBytes_ = 0;
    includes_ = 0;
    statements_.clear();
    symbols_.clear();
    previous_.clear();
    names_.clear();
    labelOrder_.clear();
    lines_.clear();
    output_.clear();
    errors_.clear();
    diagnostics_.clear();
    errorOrder_.clear();
    originSet_ = false;
    firstOutput_ = nullptr;
    firstOrg_ = nullptr;
    image_.clear();
    origin_ = 0;
}

// Reads a whole file, provided it is regular, not already open further up the include chain and
// within what is left of sourceLimit. *out is complete only when the result is Ok.
Assembler::ReadResult Assembler::readFile(const std::string& path, SourceFile* out) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return ReadResult::CannotOpen;
    }
    // Directories, devices and FIFOs would read as nothing, for ever, or block.
    if (!S_ISREG(st.st_mode)) {
        return ReadResult::NotRegular;
    }
    // Device and inode identify the file itself, so a cycle is found even when the same file is
    // reached by another path or a link.
    const FileId id{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    if (std::find(including_.begin(), including_.end(), id) != including_.end()) {
        return ReadResult::Cycle;
    }
    // Cannot go below zero: sourceBytes_ grows by at most the budget in each call.
    const std::size_t budget = sourceLimit - sourceBytes_;
    if (static_cast<uint64_t>(st.st_size) > budget) {
        return ReadResult::TooLarge;
    }
    // Non-blocking, so that a FIFO put in the file's place since the check cannot hold the
    // open; the check is repeated on what was opened.
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        return ReadResult::CannotOpen;
    }
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return ReadResult::NotRegular;
    }
    // The file may have grown since: read no more than the budget and one byte.
    out->text.clear();
    char buffer[65536];
    while (out->text.size() <= budget) {
        // The one extra byte tells a file that exactly fills the budget from one that is larger.
        // With 10 bytes left, at most 11 are read.
        const std::size_t want = std::min(sizeof buffer, budget + 1 - out->text.size());
        const ssize_t got = ::read(fd.get(), buffer, want);
        // A signal can interrupt read before any data arrives; the same read is then tried again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return ReadResult::CannotOpen;
        }
        if (got == 0) {
            break;
        }
        out->text.append(buffer, static_cast<std::size_t>(got));
    }
    if (out->text.size() > budget) {
        return ReadResult::TooLarge;
    }
    // The total is never reduced when an include ends, so the limit covers all source read, with a
    // file included twice counted twice.
    sourceBytes_ += out->text.size();
    // Taken from the opened descriptor, so the id belongs to the file whose text was read.
    out->id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    return ReadResult::Ok;
}

bool Assembler::assembleFile(const std::string& path) {
    reset();
    mainFile_ = path;
    SourceFile source;
    switch (readFile(path, &source)) {
    case ReadResult::Ok:
        break;
    case ReadResult::NotRegular:
        error(path, 0, 0, 0, "not a regular file");
        return false;
    case ReadResult::TooLarge:
        error(path, 0, 0, 0, "larger than " + std::to_string(sourceLimit >> 20) + " MiB");
        return false;
    default:
        error(path, 0, 0, 0, "cannot open file");
        return false;
    }
    // The main file is in the chain as well, so an include that leads back to it is a cycle.
    including_.push_back(source.id);
    readSource(source.text, path, directoryOf(path), 0);
    including_.clear();
    return run();
}

// With an empty directory, relative includes are looked up from the process's working directory.
// The name is just for messages.
bool Assembler::assembleText(std::string_view text, const std::string& name) {
    reset();
    mainFile_ = name;
    readSource(text, name, std::string(), 0);
    return run();
}

// Feeds the text to parseLine line by line. An .include comes back here with depth + 1, and the
// included lines are finished before the including file goes on. Line numbers start at 1 in each
// file.
void Assembler::readSource(std::string_view text, const std::string& file, const std::string& dir,
                           int depth) {
    int line = 0;
    // A UTF-8 byte-order mark, as some editors write, is not source.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    while (!text.empty()) {
        const auto nl = text.find('\n');
        std::string_view one = text.substr(0, nl);
        // Text ending in a newline becomes empty here, so "a\n" is one line and not two.
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        if (!one.empty() && one.back() == '\r') {
            one.remove_suffix(1);
        }
        // The line is stored before parsing, since parseLine takes the last entry of lines_ as its
        // own.
        lines_.push_back({std::string(one)});
        parseLine(one, file, dir, ++line, depth);
    }
}

void Assembler::parseLine(std::string_view whole, const std::string& file, const std::string& dir,
                          int line, int depth) {
    // Read now, because an .include on this line adds more lines before the function returns.
    const std::size_t sourceLine = lines_.size() - 1;
    // Columns count bytes from the start of the line; every view below lies inside it.
    const auto columnOf = [&](std::string_view part) {
        return static_cast<int>(part.data() - whole.data()) + 1;
    };
    const auto fail = [&](int column, const std::string& message) {
        error(file, line, column, sourceLine, message);
    };
    std::string_view text = trim(whole.substr(0, commentStart(whole)));
    Statement st;
    st.file = file;
    st.line = line;
    st.sourceLine = sourceLine;
    // Labels of a line that has an error are kept, so they are not reported as undefined too.
    const auto keepLabels = [&]() {
        if (!st.labels.empty()) {
            Statement labels;
            labels.file = file;
            labels.line = line;
            labels.sourceLine = sourceLine;
            labels.labels = std::move(st.labels);
            st.labels.clear();
            statements_.push_back(std::move(labels));
        }
    };
    if (const auto slashes = slashesAt(text); slashes != std::string_view::npos) {
        fail(columnOf(text.substr(slashes)),
             "'//' does not start a comment: comments start with ';'");
        return;
    }
    // Labels: "name:" at the start, possibly several.
    for (;;) {
        std::size_t end = 0;
        while (end < text.size() && identChar(text[end])) {
            ++end;
        }
        // Whatever fails this test is left for the word scan below: a name without a colon is a
        // directive or an instruction.
        if (end == 0 || end >= text.size() || text[end] != ':' || !identStart(text[0])) {
            break;
        }
        const std::string name(text.substr(0, end));
        const int column = columnOf(text);
        if (name == "." || reserved(name)) {
            // The colon is still consumed after a bad or duplicate label, so the rest of the line
            // is checked too.
            fail(column, "'" + name + "' cannot be a label");
        } else if (const auto first = names_.find(name); first != names_.end()) {
            fail(column, "duplicate label '" + name + "', first defined at " + first->second.file +
                             ":" + std::to_string(first->second.line) + ":" +
                             std::to_string(first->second.column));
        } else {
            // Labels and .equ names share names_, so neither can repeat the other. labelOrder_
            // gets labels alone.
            names_[name] = Location{file, line, column, sourceLine};
            labelOrder_.push_back(name);
            st.labels.push_back(name);
        }
        text = trim(text.substr(end + 1));
    }
    if (text.empty()) {
        if (!st.labels.empty()) {
            statements_.push_back(std::move(st));
        }
        return;
    }
    std::size_t wordEnd = 0;
    while (wordEnd < text.size() && !std::isspace(static_cast<unsigned char>(text[wordEnd]))) {
        ++wordEnd;
    }
    // Directives and mnemonics ignore case; symbol names are kept as written and so depend on it.
    const std::string word = lower(text.substr(0, wordEnd));
    st.column = columnOf(text);
    const std::string_view rest = trim(text.substr(wordEnd));
    const auto args = splitArgs(rest);
    for (auto a : args) {
        // An empty operand has no text to point at, so its column is that of the operand list.
        st.argColumns.push_back(a.empty() ? columnOf(rest) : columnOf(a));
    }
    // Checks the syntax of an expression now, so that it is reported once.
    auto syntaxOk = [&](std::string_view e, bool report = true) {
        int64_t v = 0;
        bool known = true;
        std::string message;
        const auto none = [](const void*, std::string_view, int64_t*) { return false; };
        Expr x(e, nullptr, none, 0);
        if (!x.evaluate(&v, &known, &message) && message != "division by zero") {
            if (report) {
                fail(columnOf(e), message);
            }
            return false;
        }
        return true;
    };
    // "d0 d1" or "1 2": two operands with the comma left out.
    auto missingComma = [&](std::string_view a) {
        // Works on trimmed text, so at a space with k > 0 both sides have characters. "d0 d1" is
        // reported at the space; "1 + 2" is not, because '+' can neither end nor begin an operand.
        // Spaces inside parentheses are skipped.
        int depth = 0;
        for (std::size_t k = 0; k + 1 < a.size(); ++k) {
            depth += a[k] == '(' ? 1 : a[k] == ')' ? -1 : 0;
            if (k == 0 || depth != 0 || !std::isspace(static_cast<unsigned char>(a[k]))) {
                continue;
            }
            const std::string_view left = trim(a.substr(0, k)), right = trim(a.substr(k));
            const char l = left.back(), r = right.front();
            if ((identChar(l) || l == ')' || l == '\'') &&
                (identChar(r) || r == '(' || r == '\'')) {
                fail(columnOf(a) + static_cast<int>(k), "missing comma between '" +
                                                            std::string(left) + "' and '" +
                                                            std::string(right) + "'");
                return true;
            }
        }
        return false;
    };
    // The first try is silent so that a missing comma, if that is the cause, gives the one message
    // shown. Otherwise syntaxOk runs again to report its own.
    auto exprOk = [&](std::string_view e) {
        if (syntaxOk(e, false)) {
            return true;
        }
        if (!missingComma(e)) {
            syntaxOk(e);
        }
        return false;
    };
    auto needArgs = [&](std::size_t lo, std::size_t hi) {
        // Empty operands count as wrong, so after success each args element has at least one
        // character and name[0] below is valid.
        if (args.size() < lo || args.size() > hi ||
            std::any_of(args.begin(), args.end(), [](std::string_view a) { return a.empty(); })) {
            if (args.size() == 1 && lo > 1 && missingComma(args[0])) {
                return false;
            }
            fail(st.column, "wrong number of operands for '" + word + "'");
            return false;
        }
        return true;
    };

    if (word == ".include") {
        std::string name;
        if (!parseString(rest, &name)) {
            fail(st.column, ".include needs a quoted file name");
            keepLabels();
            return;
        }
        // The labels must become a statement before the included ones, so that they get the
        // address where the included code begins.
        keepLabels();
        const int column = columnOf(rest);
        if (depth >= maxIncludeDepth) {
            fail(column, "includes nested too deeply");
            return;
        }
        // Files including each other several times multiply: bound the count as well.
        if (++includes_ > includeLimit) {
            fail(column, "more than " + std::to_string(includeLimit) + " includes");
            return;
        }
        // Relative names start from the directory of the file that contains the .include, not from
        // that of the main file.
        const std::string path = !name.empty() && name[0] == '/' ? name : dir + name;
        SourceFile source;
        switch (readFile(path, &source)) {
        case ReadResult::Ok:
            break;
        case ReadResult::NotRegular:
            fail(column, "'" + name + "' is not a regular file");
            return;
        case ReadResult::Cycle:
            fail(column, "'" + name + "' is already being included");
            return;
        case ReadResult::TooLarge:
            fail(column, "'" + name + "' takes the source past " +
                             std::to_string(sourceLimit >> 20) + " MiB");
            return;
        case ReadResult::CannotOpen:
            fail(column, "cannot open '" + name + "'");
            return;
        }
        // The id stays in the chain while its lines are read and is then taken off, so the same
        // file can be included again later without counting as a cycle.
        including_.push_back(source.id);
        readSource(source.text, path, directoryOf(path), depth + 1);
        including_.pop_back();
        return;
    }
    bool ok = true;
    if (word == ".org" || word == ".align") {
        st.kind = word == ".org" ? Kind::Org : Kind::Align;
        ok = needArgs(1, 1) && exprOk(args[0]);
    } else if (word == ".space") {
        st.kind = Kind::Space;
        ok = needArgs(1, 2) && exprOk(args[0]) && (args.size() == 1 || exprOk(args[1]));
    } else if (word == ".equ") {
        st.kind = Kind::Equ;
        if (!needArgs(2, 2)) {
            keepLabels();
            return;
        }
        const std::string name(args[0]);
        const int column = columnOf(args[0]);
        if (!identStart(name[0]) || !std::all_of(name.begin(), name.end(), identChar) ||
            name == "." || reserved(name)) {
            fail(column, "bad symbol name '" + name + "'");
            keepLabels();
            return;
        }
        if (const auto first = names_.find(name); first != names_.end()) {
            fail(column, "duplicate name '" + name + "', first defined at " + first->second.file +
                             ":" + std::to_string(first->second.line) + ":" +
                             std::to_string(first->second.column));
            keepLabels();
            return;
        }
        // Registered here but not in labelOrder_, so labels() does not list it. The value itself
        // is computed in the passes.
        names_[name] = Location{file, line, column, sourceLine};
        st.name = name;
        if (!exprOk(args[1])) {
            keepLabels();
            return;
        }
        st.args.assign(args.begin() + 1, args.end());
        // The name is dropped from both lists, so that args[0] and argColumns[0] both refer to the
        // value.
        st.argColumns.erase(st.argColumns.begin());
        statements_.push_back(std::move(st));
        return;
    } else if (word == ".byte" || word == ".half" || word == ".word24") {
        st.kind = Kind::Data;
        st.width = word == ".byte" ? 1 : word == ".half" ? 2 : 3;
        ok = needArgs(1, 4096) &&
             std::all_of(args.begin(), args.end(), [&](std::string_view a) { return exprOk(a); });
    } else if (word == ".ascii" || word == ".asciz") {
        st.kind = Kind::Ascii;
        // Parsed from the whole rest of the line, so commas inside the string need no care and a
        // second operand makes the literal malformed.
        if (!parseString(rest, &st.bytes)) {
            fail(rest.empty() ? st.column : columnOf(rest), word + " needs one quoted string");
            ok = false;
        } else if (word == ".asciz") {
            st.bytes.push_back('\0');
        }
    } else if (word[0] == '.') {
        fail(st.column, "unknown directive '" + word + "'");
        ok = false;
    } else {
        st.kind = Kind::Instr;
        st.name = word;
        if (!Encoder::isMnemonic(word)) {
            fail(st.column, "unknown instruction '" + word + "'");
            keepLabels();
            return;
        }
        // No instruction takes more than two operands. Whether their shapes suit the mnemonic is
        // decided in pass, by Encoder::select.
        if (args.size() > 2 ||
            std::any_of(args.begin(), args.end(), [](std::string_view a) { return a.empty(); })) {
            fail(st.column, "wrong operands for '" + word + "': " + Encoder::forms(word));
            keepLabels();
            return;
        }
        for (auto a : args) {
            OperandText o;
            std::string message;
            o.column = columnOf(a);
            if (!parseOperand(a, &o, &message)) {
                if (!missingComma(a)) {
                    fail(o.column, message);
                }
                ok = false;
                break;
            }
            // The expression as a view into the line, so that its errors have a column.
            const auto at = a.find(o.expr);
            if (!o.expr.empty() &&
                !exprOk(at == std::string_view::npos ? std::string_view(o.expr)
                                                     : a.substr(at, o.expr.size()))) {
                ok = false;
                break;
            }
            st.operands.push_back(std::move(o));
        }
    }
    if (!ok) {
        keepLabels();
        return;
    }
    // The views point into the caller's text; the statement takes copies that last through the
    // passes.
    st.args.assign(args.begin(), args.end());
    statements_.push_back(std::move(st));
}

// Sorts an operand by its written form alone: registers first, then memory forms in parentheses,
// and anything else as an immediate. Register numbers are filled in here, while an expression is
// returned as text in out->expr, since its value can change between passes.
bool Assembler::parseOperand(std::string_view text, OperandText* out, std::string* error) {
    using isa::Shape;
    text = trim(text);
    Operand& o = out->operand;
    // An optional field width, "expr:16".
    auto takeWidth = [&](std::string_view e) -> std::string_view {
        // The last colon is used, and only 8, 16 and 24 count as widths. With any other suffix the
        // text stays whole and the colon fails later as a bad expression.
        const auto colon = e.rfind(':');
        if (colon == std::string_view::npos) {
            return e;
        }
        const std::string w(trim(e.substr(colon + 1)));
        if (w == "8" || w == "16" || w == "24") {
            o.width = static_cast<unsigned>(std::stoi(w));
            return trim(e.substr(0, colon));
        }
        return e;
    };
    unsigned number = 0;
    const std::string l = lower(text);
    if (const char r = registerName(text, &number)) {
        o.shape = r == 'd' ? Shape::RegD : Shape::RegA;
        o.reg = number;
        return true;
    }
    if (l == "psw" || l == "mdr") {
        o.shape = l == "psw" ? Shape::Psw : Shape::Mdr;
        return true;
    }
    // "(...)" spanning the whole operand is a memory operand.
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')') {
        int depth = 0;
        bool whole = true;
        for (std::size_t k = 0; k < text.size(); ++k) {
            depth += text[k] == '(' ? 1 : text[k] == ')' ? -1 : 0;
            // "(8)+(4)" returns to depth 0 before its end, so the outer parentheses are not a pair
            // and the operand is an immediate worth 12.
            if (depth == 0 && k + 1 < text.size()) {
                whole = false;
                break;
            }
        }
        if (whole) {
            // Two parts are an offset and a base: "(d1,a2)" has index 1 and base 2, and "(4,a2)"
            // is a displacement. One part is either an address register or an absolute address.
            const auto parts = splitArgs(text.substr(1, text.size() - 2));
            if (parts.size() == 2) {
                if (registerName(parts[1], &number) != 'a') {
                    *error = "'" + std::string(text) + "': the base must be an address register";
                    return false;
                }
                o.reg = number;
                unsigned index = 0;
                const char r = registerName(parts[0], &index);
                if (r == 'd') {
                    o.shape = Shape::Index;
                    o.index = index;
                    return true;
                }
                if (r == 'a' || parts[0].empty()) {
                    *error = "'" + std::string(text) + "': bad index";
                    return false;
                }
                o.shape = Shape::Disp;
                out->expr = std::string(takeWidth(parts[0]));
                return true;
            }
            if (parts.size() == 1 && !parts[0].empty()) {
                const char r = registerName(parts[0], &number);
                if (r == 'a') {
                    o.shape = Shape::Ind;
                    o.reg = number;
                    return true;
                }
                if (r == 'd') {
                    *error = "'" + std::string(text) + "': a data register cannot address memory";
                    return false;
                }
                o.shape = Shape::Abs;
                out->expr = std::string(takeWidth(parts[0]));
                return true;
            }
            *error = "bad operand '" + std::string(text) + "'";
            return false;
        }
    }
    // Branch targets arrive as this shape as well, because they are written as plain expressions.
    o.shape = Shape::Imm;
    out->expr = std::string(takeWidth(text));
    if (out->expr.empty()) {
        *error = "bad operand '" + std::string(text) + "'";
        return false;
    }
    return true;
}

// Uses the address in here_ for "." and the table pair for names. Before the final pass an unknown
// name gives true with *known false; in the final pass it is an error, as no later pass could
// supply it.
bool Assembler::eval(std::string_view text, int64_t* out, bool* known, std::string* error) const {
    const LookupCtx ctx{&symbols_, &previous_};
    Expr x(text, &ctx, lookupSymbol, here_);
    if (!x.evaluate(out, known, error)) {
        return false;
    }
    if (!*known && final_) {
        *error = "undefined symbol '" + std::string(x.undefinedName) + "'";
        return false;
    }
    return true;
}

// Puts bytes into output_ by address and also into the statement for the listing. It stops at the
// first bad address, so a long run gives one error and not one for each byte.
void Assembler::emit(Statement& s, uint32_t address, const std::vector<uint8_t>& bytes) {
    if (!bytes.empty() && !firstOutput_) {
        firstOutput_ = &s;
    }
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        const uint64_t a = uint64_t{address} + k;
        // origin_ keeps its value from the earlier passes, so bytes placed ahead of a first ".org
        // 0x8000" are already refused here as lying below it. The subtraction comes after the
        // lower check and cannot wrap.
        if (a < origin_ || a - origin_ >= maxImage) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "output at 0x%06llx lies outside 0x%06x-0x%06x",
                          static_cast<unsigned long long>(a), origin_, origin_ + maxImage - 1);
            error(s, 0, buf);
            return;
        }
        // emplace does not replace an existing entry, so a second byte for an address is noticed,
        // as when a later .org moves back over earlier output.
        if (!output_.emplace(static_cast<uint32_t>(a), bytes[k]).second) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "output overlaps earlier output at 0x%06llx",
                          static_cast<unsigned long long>(a));
            error(s, 0, buf);
            return;
        }
    }
    s.out.insert(s.out.end(), bytes.begin(), bytes.end());
}

// Walks all statements once, giving addresses to labels and lengths to instructions. Bytes and
// errors are produced only when final is true; earlier passes stay silent because their values may
// still change. Returns true when an instruction's length differs from the last pass.
bool Assembler::pass(bool final) {
    final_ = final;
    // Names not reached yet must be missing here, so that lookupSymbol falls back on previous_ for
    // them.
    symbols_.clear();
    output_.clear();
    here_ = 0;
    bool originSet = false;
    bool changed = false;
    std::string message;
    firstOutput_ = nullptr;
    firstOrg_ = nullptr;
    for (Statement& s : statements_) {
        // Done before the statement acts, so a label on an .org or .align line has the address
        // from before the move.
        for (const auto& label : s.labels) {
            symbols_[label] = here_;
        }
        s.address = here_;
        s.out.clear();
        const auto column = [&](std::size_t k) {
            return k < s.argColumns.size() ? s.argColumns[k] : s.column;
        };
        // True only when the value can be used now. An unknown name gives false without a message
        // before the final pass; in the final pass eval has failed and the reason is reported.
        auto value = [&](std::size_t k, int64_t* v) {
            bool known = true;
            if (!eval(s.args[k], v, &known, &message)) {
                if (final) {
                    error(s, column(k), message);
                }
                return false;
            }
            return known;
        };
        auto advance = [&](uint64_t n) {
            // A step past 32 bits is not taken at all, so here_ never wraps round to low
            // addresses.
            if (uint64_t{here_} + n > 0xFFFFFFFFull) {
                if (final) {
                    error(s, 0, "location counter overflows");
                }
                return;
            }
            here_ += static_cast<uint32_t>(n);
        };
        int64_t v = 0;
        switch (s.kind) {
        case Kind::Labels:
            break;
        case Kind::Org:
            if (value(0, &v)) {
                if (v < 0 || v > 0xFFFFFF) {
                    if (final) {
                        error(s, column(0), ".org address out of range");
                    }
                    break;
                }
                // The first .org whose value is known fixes the start of the image; later ones
                // just move the counter, and the gap between is filled with zeros.
                if (!originSet) {
                    origin_ = static_cast<uint32_t>(v);
                    originSet = true;
                    firstOrg_ = &s;
                }
                here_ = static_cast<uint32_t>(v);
                // The listing shows the new address on the .org line.
                s.address = here_;
            }
            break;
        case Kind::Equ:
            if (value(0, &v)) {
                symbols_[s.name] = v;
            }
            break;
        case Kind::Data: {
            // Signed and unsigned readings are both accepted: one byte takes -128 to 255, two
            // bytes -32768 to 65535.
            const int64_t lo = -(int64_t{1} << (8 * s.width - 1));
            const int64_t hi = (int64_t{1} << (8 * s.width)) - 1;
            for (std::size_t k = 0; k < s.args.size(); ++k) {
                // The size follows from the number of items alone, so values can wait until the
                // final pass.
                if (final && value(k, &v)) {
                    if (v < lo || v > hi) {
                        error(s, column(k),
                              "value out of range for " + std::to_string(s.width) + " byte(s)");
                    } else {
                        std::vector<uint8_t> b;
                        for (unsigned k = 0; k < s.width; ++k) {
                            // Lowest byte first: 0x1234 as .half becomes 34 12.
                            b.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * k)));
                        }
                        emit(s, here_, b);
                    }
                }
                // The counter moves after each item, also when its value is bad, so "." in the
                // next item is that item's own address and later labels stay right.
                advance(s.width);
            }
            break;
        }
        case Kind::Ascii:
            if (final) {
                emit(s, here_, std::vector<uint8_t>(s.bytes.begin(), s.bytes.end()));
            }
            advance(s.bytes.size());
            break;
        case Kind::Space: {
            if (!value(0, &v)) {
                break;
            }
            // Checked before the vector below is built, which bounds its size by the device
            // memory.
            if (v < 0 || v > maxImage) {
                if (final) {
                    error(s, column(0), ".space size out of range");
                }
                break;
            }
            int64_t fill = 0;
            // The fill does not affect the size and is evaluated in the final pass alone. -1 and
            // 255 both store 0xFF.
            if (s.args.size() == 2 && final && value(1, &fill) && (fill < -128 || fill > 255)) {
                error(s, column(1), ".space fill value out of range");
            }
            if (final) {
                emit(s, here_,
                     std::vector<uint8_t>(static_cast<std::size_t>(v), static_cast<uint8_t>(fill)));
            }
            advance(static_cast<uint64_t>(v));
            break;
        }
        case Kind::Align:
            if (value(0, &v)) {
                if (v < 1 || v > 0x10000) {
                    if (final) {
                        error(s, column(0), ".align value out of range");
                    }
                    break;
                }
                const uint64_t a = static_cast<uint64_t>(v);
                // At 0x1003 with a = 4 the step is (4 - 3) % 4 = 1; at 0x1004 the outer % turns 4
                // into 0. No bytes are emitted, so the gap shows as zeros in the image.
                advance((a - here_ % a) % a);
            }
            break;
        case Kind::Instr: {
            std::vector<Operand> ops;
            bool ok = true;
            for (auto& o : s.operands) {
                Operand op = o.operand;
                if (!o.expr.empty()) {
                    bool known = true;
                    if (!eval(o.expr, &op.value, &known, &message)) {
                        ok = false;
                        if (final) {
                            error(s, o.column, message);
                        }
                    }
                    // Tells the encoder that the value is provisional.
                    op.known = known;
                }
                ops.push_back(op);
            }
            if (!ok) {
                // Without a new choice the last length is kept, so the statements after it do not
                // move and give no further errors.
                advance(s.size);
                break;
            }
            const isa::Encoding* e = Encoder::select(s.name, ops, here_, s.size, &message);
            if (!e) {
                if (final) {
                    // When a single operand is a branch target, the message with distance and
                    // reach replaces the general one.
                    const auto branch = ops.size() == 1 ? branchMessage(s, ops[0]) : std::string();
                    // A value that does not fit is shown where it is written.
                    int column = s.column;
                    for (const auto& o : s.operands) {
                        if (!o.expr.empty() &&
                            (!branch.empty() || message.rfind("value", 0) == 0)) {
                            column = o.column;
                            break;
                        }
                    }
                    error(s, column, branch.empty() ? message : branch);
                }
                advance(s.size);
                break;
            }
            if (e->length != s.size) {
                // The length is kept in the statement and handed to select in the next pass. A
                // change means that later addresses used old lengths, so another pass is needed.
                s.size = e->length;
                changed = true;
            }
            if (final) {
                emit(s, here_, Encoder::encode(*e, ops, here_));
            }
            advance(s.size);
            break;
        }
        }
    }
    return changed;
}

bool Assembler::run() {
    // Passes run after syntax errors too, so that the rest of the file is checked as well.
    for (int k = 0; k < maxPasses; ++k) {
        const bool changed = pass(false);
        // Both tests are needed: equal lengths do not show that forward references used final
        // addresses. The comparison must come before previous_ is overwritten.
        const bool stable = !changed && symbols_ == previous_;
        previous_ = symbols_;
        if (stable) {
            break;
        }
    }
    pass(true);
    // No statement is added once reading has ended, so the pointers stay valid for checkPlacement.
    originSet_ = firstOrg_ != nullptr;
    sortErrors();
    if (!errors_.empty()) {
        return false;
    }
    image_.clear();
    if (!output_.empty()) {
        // The image runs from origin_ to the highest byte written: origin 0x8000 and a last byte
        // at 0x8005 give 6 bytes. Addresses without output stay 0.
        image_.assign(output_.rbegin()->first - origin_ + 1, 0);
        for (const auto& [address, byte] : output_) {
            image_[address - origin_] = byte;
        }
    }
    return true;
}

// Explains a branch that found no encoding. It takes the widest relative form of the mnemonic, or
// the one with the width asked for, and reports the distance against its reach. An empty result
// means this is no such branch and the caller's own message stands.
std::string Assembler::branchMessage(const Statement& s, const Operand& target) const {
    using isa::Arg;
    const auto relative = [](Arg a) {
        return a == Arg::Rel8 || a == Arg::Rel16 || a == Arg::Rel24;
    };
    const isa::Encoding* widest = nullptr;
    for (const isa::Encoding& e : isa::encodings) {
        if (e.op == isa::Op::Page || s.name != e.mnemonic || !relative(e.src)) {
            continue;
        }
        const unsigned bits = 8 * isa::fieldBytes(e.src);
        if (target.width != 0 && target.width != bits) {
            continue;
        }
        if (!widest || bits > 8 * isa::fieldBytes(widest->src)) {
            widest = &e;
        }
    }
    if (!widest || target.shape != isa::Shape::Imm) {
        return {};
    }
    const unsigned bits = 8 * isa::fieldBytes(widest->src);
    // A field of n bits reaches from -2^(n-1) to 2^(n-1) - 1, which is -128 to +127 for 8 bits.
    const int64_t reach = int64_t{1} << (bits - 1);
    // Distance counts from the end of the instruction: a 2-byte branch at 0x1000 to 0x1100 goes
    // 254 bytes, too far for 8 bits.
    const int64_t distance = target.value - (int64_t{here_} + widest->length);
    std::string hint;
    if (s.name == "jmp" || s.name == "jsr") {
        hint = "drop the ':" + std::to_string(bits) + "' to let the assembler take the 24-bit form";
    } else if (s.name == "bra") {
        hint = "use 'jmp', which reaches all of memory";
    } else {
        // Conditions in pairs; the x forms test the 24-bit flags the same way.
        static constexpr std::pair<std::string_view, std::string_view> opposite[] = {
            {"blt", "bge"}, {"bgt", "ble"}, {"bcs", "bcc"}, {"bhi", "bls"},
            {"beq", "bne"}, {"bvc", "bvs"}, {"bnc", "bns"}};
        std::string_view base = s.name;
        // The x is taken off to find the pair and put back in the hint, so "bltx" suggests "bgex".
        const bool x = base.size() == 4 && base.back() == 'x';
        if (x) {
            base.remove_suffix(1);
        }
        for (const auto& [a, b] : opposite) {
            if (base == a || base == b) {
                hint = "branch with '" + std::string(base == a ? b : a) + (x ? "x" : "") +
                       "' over a 'jmp' instead";
            }
        }
    }
    char buf[160];
    std::snprintf(
        buf, sizeof buf, "branch target 0x%06llx is %lld bytes away, '%s' reaches %lld to +%lld",
        static_cast<unsigned long long>(target.value & 0xFFFFFF), static_cast<long long>(distance),
        s.name.c_str(), static_cast<long long>(-reach), static_cast<long long>(reach - 1));
    return hint.empty() ? std::string(buf) : std::string(buf) + ": " + hint;
}

// Checks the finished program against the range from low up to but not including end. To be called
// after a successful run, as it uses the origin, the image and the saved statement pointers.
bool Assembler::checkPlacement(uint32_t low, uint32_t end) {
    char range[48];
    std::snprintf(range, sizeof range, "0x%06x-0x%06x", low, end - 1);
    if (!originSet_) {
        const std::string message =
            std::string("no .org: place the program with .org inside ") + range;
        if (firstOutput_) {
            error(*firstOutput_, 0, message);
        } else {
            error(mainFile_, 0, 0, 0, message);
        }
        return false;
    }
    // An empty image counts as one byte, so that its origin is still checked. Origin 0x8000 with
    // 0x100 bytes ends at 0x80FF.
    const uint64_t last = uint64_t{origin_} + (image_.empty() ? 1 : image_.size()) - 1;
    if (origin_ < low || last >= end) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "the program at 0x%06x-0x%06llx lies outside %s, ", origin_,
                      static_cast<unsigned long long>(last), range);
        error(*firstOrg_, firstOrg_->argColumns.empty() ? 0 : firstOrg_->argColumns[0],
              std::string(buf) + "where a program can be loaded");
        return false;
    }
    return true;
}

// Gives labels in the order they were written, where symbols_ would give them sorted by name.
// Labels without an address are left out.
std::vector<std::pair<std::string, uint32_t>> Assembler::labels() const {
    std::vector<std::pair<std::string, uint32_t>> out;
    for (const auto& name : labelOrder_) {
        int64_t v = 0;
        if (symbol(name, &v)) {
            out.emplace_back(name, static_cast<uint32_t>(v));
        }
    }
    return out;
}

std::string Assembler::listing() const {
    constexpr std::size_t perRow = 6;
    std::vector<const Statement*> at(lines_.size(), nullptr);
    for (const Statement& s : statements_) {
        // A source line can own more than one statement; the first supplies the address and bytes
        // shown.
        if (s.sourceLine < at.size() && !at[s.sourceLine]) {
            at[s.sourceLine] = &s;
        }
    }
    std::string out;
    char buf[16];
    for (std::size_t k = 0; k < lines_.size(); ++k) {
        const Statement* s = at[k];
        std::size_t shown = 0;
        // Runs at least once, so that blank lines, comments and bad lines appear as well. 14 bytes
        // take three rows, at offsets 0, 6 and 12.
        do {
            if (s && s->kind != Kind::Equ) {
                std::snprintf(buf, sizeof buf, "%06x ", static_cast<unsigned>(s->address + shown));
                out += buf;
            } else {
                out += "       ";
            }
            std::string bytes;
            for (std::size_t b = 0; s && b < perRow && shown < s->out.size(); ++b, ++shown) {
                std::snprintf(buf, sizeof buf, " %02x", s->out[shown]);
                bytes += buf;
            }
            // Three characters for each byte, padded so that the source text starts in the same
            // column on all rows.
            bytes.resize(perRow * 3, ' ');
            out += bytes;
            // Continuation rows of long data carry no source; .space shows its first row only.
            out += shown <= perRow ? "  " + lines_[k].text : std::string();
            // Stops at the newline of the row before, so just this row loses its trailing spaces.
            while (!out.empty() && out.back() == ' ') {
                out.pop_back();
            }
            out += '\n';
        } while (s && s->kind != Kind::Space && shown < s->out.size());
    }
    return out;
}

// Finds .equ names as well as labels, with the values of the last pass. *value is untouched when
// the name is missing.
bool Assembler::symbol(std::string_view name, int64_t* value) const {
    const auto it = symbols_.find(name);
    if (it == symbols_.end()) {
        return false;
    }
    *value = it->second;
    return true;
}

// Writes the header with origin and entry address, then the image. Use it after a successful run,
// since image_ is filled at its end. When the entry name is missing, *out keeps its old contents.
bool Assembler::exf(const std::string& entryLabel, std::vector<uint8_t>* out) {
    int64_t entry = 0;
    if (!symbol(entryLabel, &entry)) {
        error(mainFile_, 0, 0, 0, "entry label '" + entryLabel + "' is not defined");
        return false;
    }
    out->clear();
    ExfHeader{origin_, static_cast<uint32_t>(entry)}.write(*out);
    out->insert(out->end(), image_.begin(), image_.end());
    return true;
}
