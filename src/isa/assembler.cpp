#include "isa/assembler.h"

#include "other/descriptor.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int maxIncludeDepth = 16;
constexpr int maxPasses = 64;
constexpr std::size_t maxErrors = 100;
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
    if (l.size() == 2 && (l[0] == 'd' || l[0] == 'a') && l[1] >= '0' && l[1] <= '3') {
        *number = static_cast<unsigned>(l[1] - '0');
        return l[0];
    }
    return 0;
}

bool reserved(std::string_view s) {
    unsigned n = 0;
    const std::string l = lower(s);
    return registerName(s, &n) != 0 || l == "psw" || l == "mdr";
}

// Position after the comment-free part of a line (a ';' outside quotes starts a comment).
std::size_t commentStart(std::string_view s) {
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
        } else if (c == ';') {
            return k;
        }
    }
    return s.size();
}

// Splits at commas outside parentheses and quotes.
std::vector<std::string_view> splitArgs(std::string_view s) {
    std::vector<std::string_view> parts;
    s = trim(s);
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
        if (c == '"') {
            return false;
        }
        if (c != '\\') {
            out->push_back(c);
            continue;
        }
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

    bool evaluate(int64_t* out, bool* known, std::string* error) {
        int64_t v = 0;
        if (!orExpr(&v)) {
            *error = message.empty() ? "bad expression '" + std::string(trim(s)) + "'" : message;
            return false;
        }
        skip();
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
                if (b < 0 || b > 63) {
                    message = "shift count out of range";
                    return false;
                }
                *a = op == "<<" ? static_cast<int64_t>(static_cast<uint64_t>(*a) << b) : *a >> b;
                return true;
            },
            v);
    }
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
                if (*a == INT64_MIN && b == -1) {
                    message = "value out of range";
                    return false;
                }
                *a = op == "/" ? *a / b : *a % b;
                return true;
            },
            v);
    }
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
            if (end != std::string_view::npos && end == pos + 2 && s[pos + 1] == '\\') {
                end = s.find('\'', pos + 3);
            }
            if (end == std::string_view::npos) {
                return false;
            }
            std::string decoded;
            std::string quoted = "\"" + std::string(s.substr(pos + 1, end - pos - 1)) + "\"";
            if (!parseString(quoted, &decoded) || decoded.size() != 1) {
                return false;
            }
            *v = static_cast<unsigned char>(decoded[0]);
            pos = end + 1;
            return true;
        }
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
            while (pos < s.size() && std::isalnum(static_cast<unsigned char>(s[pos]))) {
                const char h = static_cast<char>(std::tolower(static_cast<unsigned char>(s[pos])));
                const int d = std::isdigit(static_cast<unsigned char>(h)) ? h - '0'
                              : (h >= 'a' && h <= 'f')                    ? h - 'a' + 10
                                                                          : 99;
                if (d >= base) {
                    message = "bad number in '" + std::string(trim(s)) + "'";
                    return false;
                }
                if (r > (UINT64_MAX >> 4)) {
                    message = "value out of range";
                    return false;
                }
                r = r * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
                ++pos;
                ++digits;
            }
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
            if (name == ".") {
                *v = here;
                return true;
            }
            if (reserved(name)) {
                message = "register '" + std::string(name) + "' used as a value";
                return false;
            }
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
    for (const auto* table : {c->current, c->previous}) {
        const auto it = table->find(name);
        if (it != table->end()) {
            *value = it->second;
            return true;
        }
    }
    return false;
}

std::string directoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

void Assembler::error(const std::string& file, int line, const std::string& message) {
    if (errors_.size() < maxErrors) {
        errors_.push_back(file + ":" + std::to_string(line) + ": " + message);
    }
}

void Assembler::reset() {
    including_.clear();
    sourceBytes_ = 0;
    includes_ = 0;
    statements_.clear();
    symbols_.clear();
    previous_.clear();
    names_.clear();
    output_.clear();
    errors_.clear();
    image_.clear();
    origin_ = 0;
}

Assembler::ReadResult Assembler::readFile(const std::string& path, SourceFile* out) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return ReadResult::CannotOpen;
    }
    // Directories, devices and FIFOs would read as nothing, for ever, or block.
    if (!S_ISREG(st.st_mode)) {
        return ReadResult::NotRegular;
    }
    const FileId id{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    if (std::find(including_.begin(), including_.end(), id) != including_.end()) {
        return ReadResult::Cycle;
    }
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
        const std::size_t want = std::min(sizeof buffer, budget + 1 - out->text.size());
        const ssize_t got = ::read(fd.get(), buffer, want);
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
    sourceBytes_ += out->text.size();
    out->id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    return ReadResult::Ok;
}

bool Assembler::assembleFile(const std::string& path) {
    reset();
    SourceFile source;
    switch (readFile(path, &source)) {
    case ReadResult::Ok:
        break;
    case ReadResult::NotRegular:
        errors_.push_back(path + ": not a regular file");
        return false;
    case ReadResult::TooLarge:
        errors_.push_back(path + ": larger than " + std::to_string(sourceLimit >> 20) + " MiB");
        return false;
    default:
        errors_.push_back(path + ": cannot open file");
        return false;
    }
    including_.push_back(source.id);
    readSource(source.text, path, directoryOf(path), 0);
    including_.clear();
    return run();
}

bool Assembler::assembleText(std::string_view text, const std::string& name) {
    reset();
    readSource(text, name, std::string(), 0);
    return run();
}

void Assembler::readSource(std::string_view text, const std::string& file, const std::string& dir,
                           int depth) {
    int line = 0;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        std::string_view one = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        if (!one.empty() && one.back() == '\r') {
            one.remove_suffix(1);
        }
        parseLine(one, file, dir, ++line, depth);
    }
}

void Assembler::parseLine(std::string_view text, const std::string& file, const std::string& dir,
                          int line, int depth) {
    text = trim(text.substr(0, commentStart(text)));
    Statement st;
    st.file = file;
    st.line = line;
    // Labels: "name:" at the start, possibly several.
    for (;;) {
        std::size_t end = 0;
        while (end < text.size() && identChar(text[end])) {
            ++end;
        }
        if (end == 0 || end >= text.size() || text[end] != ':' || !identStart(text[0])) {
            break;
        }
        const std::string name(text.substr(0, end));
        if (name == "." || reserved(name)) {
            error(file, line, "'" + name + "' cannot be a label");
        } else if (names_.count(name)) {
            error(file, line, "duplicate label '" + name + "'");
        } else {
            names_[name] = true;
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
    const std::string word = lower(text.substr(0, wordEnd));
    const std::string_view rest = trim(text.substr(wordEnd));
    const auto args = splitArgs(rest);
    auto needArgs = [&](std::size_t lo, std::size_t hi) {
        if (args.size() < lo || args.size() > hi ||
            std::any_of(args.begin(), args.end(), [](std::string_view a) { return a.empty(); })) {
            error(file, line, "wrong number of operands for '" + word + "'");
            return false;
        }
        return true;
    };
    // Checks the syntax of an expression now, so that it is reported once.
    auto syntaxOk = [&](std::string_view e) {
        int64_t v = 0;
        bool known = true;
        std::string message;
        const auto none = [](const void*, std::string_view, int64_t*) { return false; };
        Expr x(e, nullptr, none, 0);
        if (!x.evaluate(&v, &known, &message)) {
            if (message != "division by zero") {
                error(file, line, message);
                return false;
            }
        }
        return true;
    };

    if (word == ".include") {
        std::string name;
        if (!parseString(rest, &name)) {
            error(file, line, ".include needs a quoted file name");
            return;
        }
        if (!st.labels.empty()) {
            statements_.push_back(st);
        }
        if (depth >= maxIncludeDepth) {
            error(file, line, "includes nested too deeply");
            return;
        }
        // Files including each other several times multiply: bound the count as well.
        if (++includes_ > includeLimit) {
            error(file, line, "more than " + std::to_string(includeLimit) + " includes");
            return;
        }
        const std::string path = !name.empty() && name[0] == '/' ? name : dir + name;
        SourceFile source;
        switch (readFile(path, &source)) {
        case ReadResult::Ok:
            break;
        case ReadResult::NotRegular:
            error(file, line, "'" + name + "' is not a regular file");
            return;
        case ReadResult::Cycle:
            error(file, line, "'" + name + "' is already being included");
            return;
        case ReadResult::TooLarge:
            error(file, line,
                  "'" + name + "' takes the source past " + std::to_string(sourceLimit >> 20) +
                      " MiB");
            return;
        case ReadResult::CannotOpen:
            error(file, line, "cannot open '" + name + "'");
            return;
        }
        including_.push_back(source.id);
        readSource(source.text, path, directoryOf(path), depth + 1);
        including_.pop_back();
        return;
    }
    if (word == ".org" || word == ".align") {
        st.kind = word == ".org" ? Kind::Org : Kind::Align;
        if (!needArgs(1, 1) || !syntaxOk(args[0])) {
            return;
        }
    } else if (word == ".space") {
        st.kind = Kind::Space;
        if (!needArgs(1, 2) || !syntaxOk(args[0]) || (args.size() == 2 && !syntaxOk(args[1]))) {
            return;
        }
    } else if (word == ".equ") {
        st.kind = Kind::Equ;
        if (!needArgs(2, 2)) {
            return;
        }
        const std::string name(args[0]);
        if (!identStart(name[0]) || !std::all_of(name.begin(), name.end(), identChar) ||
            name == "." || reserved(name)) {
            error(file, line, "bad symbol name '" + name + "'");
            return;
        }
        if (names_.count(name)) {
            error(file, line, "duplicate label '" + name + "'");
            return;
        }
        names_[name] = true;
        st.name = name;
        if (!syntaxOk(args[1])) {
            return;
        }
        st.args.assign(args.begin() + 1, args.end());
        statements_.push_back(std::move(st));
        return;
    } else if (word == ".byte" || word == ".half" || word == ".word24") {
        st.kind = Kind::Data;
        st.width = word == ".byte" ? 1 : word == ".half" ? 2 : 3;
        if (!needArgs(1, 4096)) {
            return;
        }
        for (auto a : args) {
            if (!syntaxOk(a)) {
                return;
            }
        }
    } else if (word == ".ascii" || word == ".asciz") {
        st.kind = Kind::Ascii;
        if (!parseString(rest, &st.bytes)) {
            error(file, line, word + " needs one quoted string");
            return;
        }
        if (word == ".asciz") {
            st.bytes.push_back('\0');
        }
    } else if (word[0] == '.') {
        error(file, line, "unknown directive '" + word + "'");
        return;
    } else {
        st.kind = Kind::Instr;
        st.name = word;
        if (!Encoder::isMnemonic(word)) {
            error(file, line, "unknown instruction '" + word + "'");
            return;
        }
        if (args.size() > 2 ||
            std::any_of(args.begin(), args.end(), [](std::string_view a) { return a.empty(); })) {
            error(file, line, "wrong operands for '" + word + "'");
            return;
        }
        for (auto a : args) {
            OperandText o;
            std::string message;
            if (!parseOperand(a, &o, &message)) {
                error(file, line, message);
                return;
            }
            if (!o.expr.empty() && !syntaxOk(o.expr)) {
                return;
            }
            st.operands.push_back(std::move(o));
        }
    }
    st.args.assign(args.begin(), args.end());
    statements_.push_back(std::move(st));
}

bool Assembler::parseOperand(std::string_view text, OperandText* out, std::string* error) {
    using isa::Shape;
    text = trim(text);
    Operand& o = out->operand;
    // An optional field width, "expr:16".
    auto takeWidth = [&](std::string_view e) -> std::string_view {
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
            if (depth == 0 && k + 1 < text.size()) {
                whole = false;
                break;
            }
        }
        if (whole) {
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
    o.shape = Shape::Imm;
    out->expr = std::string(takeWidth(text));
    if (out->expr.empty()) {
        *error = "bad operand '" + std::string(text) + "'";
        return false;
    }
    return true;
}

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

void Assembler::emit(const Statement& s, uint32_t address, const std::vector<uint8_t>& bytes) {
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        const uint64_t a = uint64_t{address} + k;
        if (a < origin_ || a - origin_ >= maxImage) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "output at 0x%06llx lies outside 0x%06x-0x%06x",
                          static_cast<unsigned long long>(a), origin_, origin_ + maxImage - 1);
            error(s.file, s.line, buf);
            return;
        }
        if (!output_.emplace(static_cast<uint32_t>(a), bytes[k]).second) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "output overlaps earlier output at 0x%06llx",
                          static_cast<unsigned long long>(a));
            error(s.file, s.line, buf);
            return;
        }
    }
}

bool Assembler::pass(bool final) {
    final_ = final;
    symbols_.clear();
    output_.clear();
    here_ = 0;
    bool originSet = false;
    bool changed = false;
    std::string message;
    for (Statement& s : statements_) {
        for (const auto& label : s.labels) {
            symbols_[label] = here_;
        }
        auto value = [&](std::string_view e, int64_t* v) {
            bool known = true;
            if (!eval(e, v, &known, &message)) {
                if (final) {
                    error(s.file, s.line, message);
                }
                return false;
            }
            return known;
        };
        auto advance = [&](uint64_t n) {
            if (uint64_t{here_} + n > 0xFFFFFFFFull) {
                if (final) {
                    error(s.file, s.line, "location counter overflows");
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
            if (value(s.args[0], &v)) {
                if (v < 0 || v > 0xFFFFFF) {
                    if (final) {
                        error(s.file, s.line, ".org address out of range");
                    }
                    break;
                }
                if (!originSet) {
                    origin_ = static_cast<uint32_t>(v);
                    originSet = true;
                }
                here_ = static_cast<uint32_t>(v);
            }
            break;
        case Kind::Equ:
            if (value(s.args[0], &v)) {
                symbols_[s.name] = v;
            }
            break;
        case Kind::Data: {
            const int64_t lo = -(int64_t{1} << (8 * s.width - 1));
            const int64_t hi = (int64_t{1} << (8 * s.width)) - 1;
            for (const auto& e : s.args) {
                if (final && value(e, &v)) {
                    if (v < lo || v > hi) {
                        error(s.file, s.line,
                              "value out of range for " + std::to_string(s.width) + " byte(s)");
                    } else {
                        std::vector<uint8_t> b;
                        for (unsigned k = 0; k < s.width; ++k) {
                            b.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * k)));
                        }
                        emit(s, here_, b);
                    }
                }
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
            if (!value(s.args[0], &v)) {
                break;
            }
            if (v < 0 || v > maxImage) {
                if (final) {
                    error(s.file, s.line, ".space size out of range");
                }
                break;
            }
            int64_t fill = 0;
            if (s.args.size() == 2 && final && value(s.args[1], &fill) &&
                (fill < -128 || fill > 255)) {
                error(s.file, s.line, ".space fill value out of range");
            }
            if (final) {
                emit(s, here_,
                     std::vector<uint8_t>(static_cast<std::size_t>(v), static_cast<uint8_t>(fill)));
            }
            advance(static_cast<uint64_t>(v));
            break;
        }
        case Kind::Align:
            if (value(s.args[0], &v)) {
                if (v < 1 || v > 0x10000) {
                    if (final) {
                        error(s.file, s.line, ".align value out of range");
                    }
                    break;
                }
                const uint64_t a = static_cast<uint64_t>(v);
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
                            error(s.file, s.line, message);
                        }
                    }
                    op.known = known;
                }
                ops.push_back(op);
            }
            if (!ok) {
                advance(s.size);
                break;
            }
            const isa::Encoding* e = Encoder::select(s.name, ops, here_, s.size, &message);
            if (!e) {
                if (final) {
                    error(s.file, s.line, message);
                }
                advance(s.size);
                break;
            }
            if (e->length != s.size) {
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
    if (!errors_.empty()) {
        return false;
    }
    for (int k = 0; k < maxPasses; ++k) {
        const bool changed = pass(false);
        const bool stable = !changed && symbols_ == previous_;
        previous_ = symbols_;
        if (stable) {
            break;
        }
    }
    pass(true);
    if (!errors_.empty()) {
        return false;
    }
    image_.clear();
    if (!output_.empty()) {
        image_.assign(output_.rbegin()->first - origin_ + 1, 0);
        for (const auto& [address, byte] : output_) {
            image_[address - origin_] = byte;
        }
    }
    return true;
}

bool Assembler::symbol(std::string_view name, int64_t* value) const {
    const auto it = symbols_.find(name);
    if (it == symbols_.end()) {
        return false;
    }
    *value = it->second;
    return true;
}

bool Assembler::exf(const std::string& entryLabel, std::vector<uint8_t>* out) {
    int64_t entry = 0;
    if (!symbol(entryLabel, &entry)) {
        errors_.push_back("entry label '" + entryLabel + "' is not defined");
        return false;
    }
    out->clear();
    for (const uint32_t word : {origin_, static_cast<uint32_t>(entry)}) {
        for (int k = 0; k < 4; ++k) {
            out->push_back(static_cast<uint8_t>(word >> (8 * k)));
        }
    }
    out->resize(16, 0);
    out->insert(out->end(), image_.begin(), image_.end());
    return true;
}
