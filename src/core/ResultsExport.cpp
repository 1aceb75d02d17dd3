#include "core/ResultsExport.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <limits>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "core/ErrorBoxText.h"
#include "core/Paths.h"
#include "documents/BlockFileWriter.h"
#include "documents/Errors.h"
#include "documents/IntegerText.h"
#include "documents/MessageText.h"
#include "documents/PlacementLock.h"
#include "documents/Utf8.h"
#include "documents/XmlEscape.h"
#include "documents/ZoekStreamWriter.h"

namespace gleanor {

namespace internal {
std::function<void()> betweenPairRenames;
std::size_t keptNumberBytes = std::size_t{8} << 20;
}  // namespace internal

namespace {

// A numeral of an export's cell: leading blanks, an optional sign, decimal digits or
// hexadecimal ones after "$", "x", "X", "0x" or "0X".
constexpr TIntegerForm kCellForm{true, false, false};

[[noreturn]] void ThrowNotAnInteger(std::string_view text, const char* typeName) {
    throw ConvertError("'" + QuotedValue(text) + "' is not a valid integer value for " + typeName +
                       " type");
}

// The results grid as the rows of an export.
class TGridRows : public TResultRows {
public:
    explicit TGridRows(const TStringGrid& grid) : grid_(grid) {}
    std::size_t RowCount() const override { return grid_.RowCount(); }
    std::string_view Cell(std::size_t col, std::size_t row) const override {
        return grid_.Cell(col, row);
    }

private:
    const TStringGrid& grid_;
};

// The absolute form of a path, as the error message names it.
std::string FullPath(const std::string& path) {
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(ToFsPath(path), ec);
    return ec ? path : FromFsPath(absolute);
}

// The error for a text file that cannot be written, with the system's reason.
[[noreturn]] void FailTextFile(const std::string& path, const std::string& reason) {
    throw FileCreateError("Cannot create file \"" + QuotedPath(FullPath(path)) + "\". " + reason);
}

}  // namespace

std::string ProposedResultsName(const std::string& zoekwoord) {
    std::string name = "Results_" + zoekwoord + ".xml";
    const auto blank = name.find(' ');
    if (blank != std::string::npos) name[blank] = '_';
    return name;
}

std::string TextFilePathFor(const std::string& fnSave) {
    // Characters, not bytes: step back over whole UTF-8 sequences.
    std::size_t end = fnSave.size();
    for (int n = 0; n < 3; ++n) {
        if (end == 0) return "csv";
        --end;
        while (end > 0 && (static_cast<unsigned char>(fnSave[end]) & 0xC0) == 0x80) --end;
    }
    return fnSave.substr(0, end) + "csv";
}

std::int32_t StrToInt(std::string_view text) {
    std::int64_t value = 0;
    if (ReadInteger(text, kCellForm, std::numeric_limits<std::int32_t>::min(),
                    std::numeric_limits<std::int32_t>::max(), value) != TIntegerRead::kOk) {
        ThrowNotAnInteger(text, "Integer");
    }
    return static_cast<std::int32_t>(value);
}

std::int64_t StrToInt64(std::string_view text) {
    std::int64_t value = 0;
    if (ReadInteger(text, kCellForm, std::numeric_limits<std::int64_t>::min(),
                    std::numeric_limits<std::int64_t>::max(), value) != TIntegerRead::kOk) {
        ThrowNotAnInteger(text, "Int64");
    }
    return value;
}

bool IsInt64Numeral(std::string_view text, std::int64_t& value) {
    return ReadInteger(text, kCellForm, std::numeric_limits<std::int64_t>::min(),
                       std::numeric_limits<std::int64_t>::max(), value) == TIntegerRead::kOk;
}

void SaveResults(const std::string& fnSave, const std::string& zoekwoord,
                 const TStringGrid& results, const std::string& datum, std::string& fnExcel,
                 TLines& log) {
    SaveResults(fnSave, zoekwoord, TGridRows(results), datum, fnExcel, log);
}

void SaveResults(const std::string& fnSave, const std::string& zoekwoord, const TResultRows& rows,
                 const std::string& datum, std::string& fnExcel, TLines& log) {
    PlaceResults(*WriteResults(fnSave, zoekwoord, rows, datum), fnExcel, log);
}

namespace {

// The labelled file's path as the window shows it (DisplayText): its bytes as UTF-8, each
// invalid sequence as U+FFFD. Most paths are valid already and are passed on as they are; only
// a leading byte-order mark, which the display drops, needs the display's own conversion.
std::string_view DisplayPath(std::string_view path, std::string& scratch) {
    if (IsValidUtf8(path) && path.substr(0, 3) != "\xEF\xBB\xBF") {
        return path;
    }
    scratch = DisplayText(std::string(path));
    return scratch;
}

// The path of the rows' labelled file as both files show it. The hits of one file follow each
// other: the shown form of the last path is kept rather than made again for each row.
class TShownPath {
public:
    // Takes the path of the next row; true when it differs from the last.
    bool Take(std::string_view path) {
        if (taken_ && path == path_) return false;
        path_.assign(path);
        std::string scratch;
        shown_.assign(DisplayPath(path, scratch));
        taken_ = true;
        return true;
    }
    std::string_view Shown() const { return shown_; }

private:
    std::string path_;
    std::string shown_;
    bool taken_ = false;
};

// The characters that make a spreadsheet read a field as more than one, unless it is quoted.
constexpr std::array<bool, 256> MakeFieldSpecials() {
    std::array<bool, 256> table{};
    table['\t'] = table['\r'] = table['\n'] = table['"'] = true;
    return table;
}
constexpr std::array<bool, 256> kFieldSpecials = MakeFieldSpecials();

// Whether a cell holds a tab, CR, LF or double quote. Eight bytes at a time while none of them
// can be one (nearly always): no byte below 14, none equal to '"'.
bool HasFieldSpecial(std::string_view text) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    const char* p = text.data();
    const char* const end = p + text.size();
    for (; end - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        const std::uint64_t quotes = word ^ (kOnes * '"');
        if ((((word - kOnes * 14) & ~word) | ((quotes - kOnes) & ~quotes)) & kHighs) break;
    }
    for (; p < end; ++p) {
        if (kFieldSpecials[static_cast<unsigned char>(*p)]) return true;
    }
    return false;
}

// A cell as the text file holds it: as it stands, or, when it holds a tab, a line break or a
// double quote, in double quotes with each inner one doubled, the form spreadsheets read.
struct TField {
    std::string_view cell;
    bool quoted = false;
    std::size_t size = 0;  // in the file

    explicit TField(std::string_view text) : cell(text), size(text.size()) {
        if (!HasFieldSpecial(text)) return;
        for (const char c : text) {
            if (!kFieldSpecials[static_cast<unsigned char>(c)]) continue;
            if (!quoted) size += 2;
            quoted = true;
            if (c == '"') ++size;
        }
    }

    char* Into(char* out) const {
        if (!quoted) return xml::CopyInto(out, cell);
        *out++ = '"';
        for (const char c : cell) {
            *out++ = c;
            if (c == '"') *out++ = '"';
        }
        *out++ = '"';
        return out;
    }

    // The same, for a field too long to be gathered whole.
    void WriteTo(xml::TBlockFileWriter& text) const {
        if (!quoted) {
            text.Write(cell.data(), cell.size());
            return;
        }
        text.Write("\"", 1);
        std::string_view rest = cell;
        for (std::size_t quote; (quote = rest.find('"')) != std::string_view::npos;) {
            text.Write(rest.data(), quote + 1);
            text.Write("\"", 1);
            rest.remove_prefix(quote + 1);
        }
        text.Write(rest.data(), rest.size());
        text.Write("\"", 1);
    }
};

}  // namespace

std::string TextFileCell(std::string_view cell) {
    std::string out;
    AppendTextFileCell(out, cell);
    return out;
}

void AppendTextFileCell(std::string& out, std::string_view cell) {
    const TField field(cell);
    if (!field.quoted) {
        out.append(cell);
        return;
    }
    const std::size_t at = out.size();
    out.resize(at + field.size);
    field.Into(out.data() + at);
}

namespace {

void WriteTextHead(xml::TBlockFileWriter& text, const std::string& zoekwoord) {
    const std::string title = "Resultaat van zoeken in de gelabelde files op: " + zoekwoord;
    text.Write("\xEF\xBB\xBF", 3);
    TField(title).WriteTo(text);
    const std::string_view header = "\r\n\r\nStart row\tEnd row\tText\tFilename\r\n";
    text.Write(header.data(), header.size());
}

// The text file's rows, a part of them at a time; the shown path of the last row is kept from
// one part to the next.
class TTextRows {
public:
    void Write(xml::TBlockFileWriter& text, const TResultRows& rows, std::size_t first,
               std::size_t end) {
        for (std::size_t i = first; i < end; ++i) {
            if (path_.Take(rows.Cell(1, i))) pathField_ = TField(path_.Shown());
            const TField fields[] = {TField(rows.Cell(3, i)), TField(rows.Cell(4, i)),
                                     TField(rows.Cell(7, i)), pathField_};
            std::size_t size = 5;  // three tabs and CR LF
            for (const TField& field : fields) size += field.size;
            if (size >= xml::TBlockFileWriter::kBlock) {
                // A row this long is passed on piece by piece rather than gathered.
                for (int c = 0; c < 4; ++c) {
                    fields[c].WriteTo(text);
                    text.Write(c < 3 ? "\t" : "\r\n", c < 3 ? 1 : 2);
                }
                continue;
            }
            char* out = text.Claim(size);
            for (int c = 0; c < 3; ++c) {
                out = fields[c].Into(out);
                *out++ = '\t';
            }
            out = fields[3].Into(out);
            *out++ = '\r';
            *out++ = '\n';
            text.Advance(out);
        }
    }

private:
    TShownPath path_;
    TField pathField_{{}};
};

}  // namespace

TPendingResults::~TPendingResults() {
    if (done_.valid()) done_.wait();
}

std::unique_ptr<TPendingResults> WriteResults(const std::string& fnSave,
                                              const std::string& zoekwoord, const TResultRows& rows,
                                              const std::string& datum, TSerialQueue* queue) {
    // The text file goes where the last three characters say "csv"; when they already do, it
    // would overwrite the document just written.
    if (TextFilePathFor(fnSave) == fnSave) {
        throw UnsafePathError("Cannot save results to \"" + QuotedPath(fnSave) +
                              "\": the text file would replace the results document. Choose a "
                              "name that does not end in \"csv\".");
    }

    const std::size_t n = rows.RowCount();
    const std::size_t parts = rows.PartCount();
    // Every numeral is converted before the document is opened, so that a bad cell leaves the
    // old file in place. The numbers are kept for the writing, up to 8 MB of them; rows held in
    // parts beyond that are converted again as each part is written, so that the numbers take
    // a part's worth of memory.
    struct TNumbers {
        std::int32_t startrij, eindrij;
        std::int64_t starttijd, eindtijd;
    };
    const bool keepAll = parts == 1 || n <= internal::keptNumberBytes / sizeof(TNumbers);
    std::vector<TNumbers> numbers(keepAll ? n : 0);
    const auto convert = [&rows, &numbers, keepAll](std::size_t first, std::size_t end) {
        const std::size_t base = keepAll ? 0 : first;
        if (!keepAll) numbers.resize(end - first);
        for (std::size_t i = first; i < end; ++i) {
            TNumbers& row = numbers[i - base];
            try {
                row.startrij = StrToInt(rows.Cell(3, i));
                row.eindrij = StrToInt(rows.Cell(4, i));
                row.starttijd = StrToInt64(rows.Cell(5, i));
                row.eindtijd = StrToInt64(rows.Cell(6, i));
            } catch (Error& e) {
                // Among thousands of rows the value alone cannot be found: name the labelled
                // file and the entry's start row.
                const std::string_view path = rows.Cell(1, i);
                if (!path.empty()) {
                    e.SetFile(std::string(path));
                    e.SetWhere("Start row: " + QuotedValue(rows.Cell(3, i)));
                }
                throw;
            }
        }
    };
    std::pair<std::size_t, std::size_t> range{0, n};
    for (std::size_t p = 0; p < parts; ++p) {
        if (parts > 1) range = rows.LoadPart(p);
        convert(range.first, range.second);
    }

    auto pending = std::make_unique<TPendingResults>();
    // The text file is written on a second thread while this one writes the document, a part at
    // a time: both only read the rows. What goes wrong with the text file is kept to be raised
    // once the document is known to be stored, where saving the two files one after the other
    // would meet it.
    pending->fnExcel_ = TextFilePathFor(fnSave);
    TTextRows textRows;
    pending->document_ = std::make_unique<xml::labelsearch::TZoekStreamWriter>(
        fnSave, datum,
        static_cast<std::int32_t>(
            std::min<std::size_t>(n, std::numeric_limits<std::int32_t>::max())),
        zoekwoord);
    TShownPath path;
    for (std::size_t p = 0; p < parts; ++p) {
        if (parts > 1) {
            range = rows.LoadPart(p);
            if (!keepAll) convert(range.first, range.second);
        }
        const bool last = p + 1 == parts;
        TAlongside text([files = pending.get(), &zoekwoord, &rows, &textRows, range, last] {
            if (files->textError_) return;
            try {
                if (!files->text_) {
                    files->text_ = std::make_unique<xml::TBlockFileWriter>(
                        files->fnExcel_, [path = files->fnExcel_](const std::string& reason) {
                            FailTextFile(path, reason);
                        });
                    WriteTextHead(*files->text_, zoekwoord);
                }
                textRows.Write(*files->text_, rows, range.first, range.second);
                if (last) files->text_->Finish();
            } catch (...) {
                files->textError_ = std::current_exception();
            }
        });
        for (std::size_t i = range.first; i < range.second; ++i) {
            const TNumbers& row = numbers[keepAll ? i : i - range.first];
            path.Take(rows.Cell(1, i));
            pending->document_->AddBestand(path.Shown(), row.startrij, row.eindrij, row.starttijd,
                                           row.eindtijd, rows.Cell(7, i));
        }
        if (last) pending->document_->Finish();
        text.Join();
    }
    if (queue) {
        TPendingResults* const files = pending.get();
        pending->done_ = queue->Add([files] { files->PlacePair(); });
    }
    return pending;
}

void TPendingResults::PlacePair() {
    xml::TBlockFileWriter& document = document_->File();
    // An error of the text file marks it as such, so that fnExcel is set as far as it got.
    const auto asText = [this](const auto& step) {
        try {
            step();
        } catch (...) {
            textFailed_ = true;
            throw;
        }
    };
    // Both files are on disk before either replaces its old file, and then they are put in
    // place one right after the other: a pair is never half old, half new for longer than that.
    const int documentSync = document.Sync();
    if (documentSync != 0) document.Stage(documentSync);  // reports it
    int textSync = 0;
    asText([&] {
        if (textError_) std::rethrow_exception(textError_);
        textSync = text_->Sync();
    });
    // Another program saving the same pair waits meanwhile, so that the pair left is all its
    // or all ours.
    const xml::TPlacementLock lock({document.Folder(), text_->Folder()});
    document.Stage(0);
    asText([&] { text_->Stage(textSync); });
    document.Place();
    if (internal::betweenPairRenames) internal::betweenPairRenames();
    asText([&] { text_->Place(); });
}

void PlaceResults(TPendingResults& pending, std::string& fnExcel, TLines& log) {
    std::exception_ptr error;
    if (pending.done_.valid()) {
        error = pending.done_.get();
    } else {
        try {
            pending.PlacePair();
        } catch (...) {
            error = std::current_exception();
        }
    }
    // After an error of the text file the export got as far as naming it.
    if (!error || pending.textFailed_) fnExcel = pending.fnExcel_;
    if (error) std::rethrow_exception(error);
    log.Add(fnExcel);
}

}  // namespace gleanor
