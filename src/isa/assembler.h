#pragma once

#include "isa/encoder.h"
#include "isa/exfheader.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Two-pass MN10200 assembler with size relaxation: every instruction takes the shortest
// encoding whose field holds its value. Directives: .org .equ .byte .half .word24 .ascii
// .asciz .space .align .include. Every error is kept (up to a cap) with its position.
class Assembler {
public:
    // One error: where it is, what it says, and the source line it is on.
    struct Diagnostic {
        std::string file;
        int line = 0;   // 0: the error concerns the file as a whole
        int column = 0; // 1-based byte column; 0 when the line as a whole is meant
        std::string message;
        std::string source;
        // "FILE:LINE:COLUMN: message" (the parts that are known).
        std::string text() const;
        // text(), then the source line and a caret under the column.
        std::string render() const;
    };

    static constexpr std::size_t maxErrors = 100;
    // Where an .exf image may lie: its PSP fits above 0, and the whole file, header included,
    // ends at most at the end of device memory.
    static constexpr uint32_t loadLow = ExfHeader::pspSize;
    static constexpr uint32_t memoryEnd = ExfHeader::memoryEnd;
    static constexpr uint32_t exfHeaderSize = ExfHeader::size;

    // Bytes of source read in all, the file and what it includes, and .include directives
    // followed. Only regular files are read, and none while it is already being included.
    static constexpr std::size_t sourceLimit = std::size_t{16} << 20;
    static constexpr std::size_t includeLimit = 4096;

    // Assembles the file at `path` and what it includes; false when any error was found.
    bool assembleFile(const std::string& path);
    // Assembles `text`; `name` stands for the file in messages, .include is relative to cwd.
    bool assembleText(std::string_view text, const std::string& name = "<input>");

    uint32_t origin() const { return origin_; }
    const std::vector<uint8_t>& image() const { return image_; }
    bool symbol(std::string_view name, int64_t* value) const;
    // The errors as "FILE:LINE:COLUMN: message".
    const std::vector<std::string>& errors() const { return errors_; }
    const std::vector<Diagnostic>& diagnostics() const { return diagnostics_; }

    // An error unless the program set its place with .org and lies within [low, end).
    bool checkPlacement(uint32_t low, uint32_t end);

    // The labels (not .equ names) with their addresses, in source order.
    std::vector<std::pair<std::string, uint32_t>> labels() const;

    // Address, bytes and source of every line read, includes too.
    std::string listing() const;

    // The .exf file: load address = origin, entry = the label's value, then the image.
    // False (with an error) when the label is not defined.
    bool exf(const std::string& entryLabel, std::vector<uint8_t>* out);

private:
    enum class Kind { Labels, Org, Equ, Data, Ascii, Space, Align, Instr };

    struct OperandText {
        Operand operand; // shape and registers; value filled in every pass
        std::string expr;
        int column = 0;
    };

    struct Location {
        std::string file;
        int line = 0;
        int column = 0;
        std::size_t sourceLine = 0; // index into lines_
    };

    struct SourceLine {
        std::string text;
    };

    struct Statement {
        std::string file;
        int line = 0;
        std::size_t sourceLine = 0;
        int column = 0;              // of the mnemonic or directive
        std::vector<int> argColumns; // of each of args
        std::vector<std::string> labels;
        Kind kind = Kind::Labels;
        std::string name;              // mnemonic or .equ name
        unsigned width = 0;            // element size of .byte/.half/.word24
        std::vector<std::string> args; // expressions
        std::vector<OperandText> operands;
        std::string bytes;        // .ascii/.asciz contents
        unsigned size = 0;        // chosen instruction length
        uint32_t address = 0;     // in the final pass
        std::vector<uint8_t> out; // bytes written in the final pass
    };

    // A file by device and inode, however its path is written.
    struct FileId {
        uint64_t device = 0, inode = 0;
        bool operator==(const FileId&) const = default;
    };
    struct SourceFile {
        std::string text;
        FileId id;
    };
    enum class ReadResult { Ok, CannotOpen, NotRegular, Cycle, TooLarge };
    ReadResult readFile(const std::string& path, SourceFile* out);

    bool run();
    void reset();
    void readSource(std::string_view text, const std::string& file, const std::string& dir,
                    int depth);
    void parseLine(std::string_view whole, const std::string& file, const std::string& dir,
                   int line, int depth);
    bool parseOperand(std::string_view text, OperandText* out, std::string* error);
    bool pass(bool final);
    bool eval(std::string_view text, int64_t* out, bool* known, std::string* error) const;
    void emit(Statement& s, uint32_t address, const std::vector<uint8_t>& bytes);
    void error(const std::string& file, int line, int column, std::size_t sourceLine,
               const std::string& message);
    void error(const Statement& s, int column, const std::string& message);
    void sortErrors();
    std::string branchMessage(const Statement& s, const Operand& target) const;

    std::vector<FileId> including_; // the files being read, outermost first
    std::size_t sourceBytes_ = 0;   // read so far, against sourceLimit
    std::size_t includes_ = 0;      // against includeLimit
    std::vector<Statement> statements_;
    std::map<std::string, int64_t, std::less<>> symbols_, previous_;
    std::map<std::string, Location, std::less<>> names_; // where each name is defined
    std::vector<std::string> labelOrder_;
    std::vector<SourceLine> lines_;
    std::string mainFile_;
    std::map<uint32_t, uint8_t> output_;
    std::vector<std::string> errors_;
    std::vector<Diagnostic> diagnostics_;
    std::vector<std::size_t> errorOrder_; // source line of each error, for sorting
    bool originSet_ = false;
    const Statement* firstOutput_ = nullptr; // in the final pass
    const Statement* firstOrg_ = nullptr;
    std::vector<uint8_t> image_;
    uint32_t origin_ = 0;
    uint32_t here_ = 0; // location counter during a pass
    bool final_ = false;
};
