#include "core/ResultsExport.h"

#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <future>
#include <limits>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/Paths.h"
#include "documents/BlockFileWriter.h"
#include "documents/Errors.h"
#include "documents/ZoekStreamWriter.h"

namespace gleanor {

namespace {

// Parses the numeral into `out` when it fits between `min` and `max`; false otherwise.
bool ParseInteger(std::string_view text, std::int64_t min, std::int64_t max, std::int64_t& out) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    unsigned base = 10;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == text.size()) return false;  // a sign or prefix without digits

    // Most cells are short decimals, which cannot overflow 64 bits: no check per digit.
    if (base == 10 && text.size() - i <= 18) {
        std::int64_t magnitude = 0;
        for (; i < text.size(); ++i) {
            const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
            if (digit > 9) return false;
            magnitude = magnitude * 10 + digit;
        }
        const std::int64_t value = negative ? -magnitude : magnitude;
        if (value < min || value > max) return false;
        out = value;
        return true;
    }

    // The magnitude may reach |min|, one more than max.
    const std::uint64_t limit =
        negative ? static_cast<std::uint64_t>(-(min + 1)) + 1u : static_cast<std::uint64_t>(max);
    // Divided once here rather than once per digit, and by a constant so that no hardware
    // division is needed: the conversion runs for every exported cell.
    const std::uint64_t cutoff = base == 10 ? limit / 10 : limit / 16;
    const unsigned cutoffDigit = static_cast<unsigned>(base == 10 ? limit % 10 : limit % 16);
    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        unsigned digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return false;
        }
        if (magnitude > cutoff || (magnitude == cutoff && digit > cutoffDigit)) return false;
        magnitude = magnitude * base + digit;
    }
    out =
        negative ? static_cast<std::int64_t>(0u - magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

[[noreturn]] void ThrowNotAnInteger(std::string_view text, const char* typeName) {
    throw ConvertError("'" + std::string(text) + "' is not a valid integer value for " + typeName +
                       " type");
}

std::int32_t ToInteger(std::string_view text) {
    std::int64_t value = 0;
    if (!ParseInteger(text, std::numeric_limits<std::int32_t>::min(),
                      std::numeric_limits<std::int32_t>::max(), value)) {
        ThrowNotAnInteger(text, "Integer");
    }
    return static_cast<std::int32_t>(value);
}

std::int64_t ToInt64(std::string_view text) {
    std::int64_t value = 0;
    if (!ParseInteger(text, std::numeric_limits<std::int64_t>::min(),
                      std::numeric_limits<std::int64_t>::max(), value)) {
        ThrowNotAnInteger(text, "Int64");
    }
    return value;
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

// The error for a text file that cannot be written: the system's reason, except that Qt refuses
// a folder at the target with a text of its own, where the system would say "Is a directory".
[[noreturn]] void FailTextFile(const std::string& path, const std::string& reason) {
    const bool folder = QFileInfo(QString::fromStdString(path)).isDir();
    throw FileCreateError("Cannot create file \"" + FullPath(path) + "\". " +
                          (folder ? std::string(std::strerror(EISDIR)) : reason));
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

std::int32_t StrToInt(const std::string& text) { return ToInteger(text); }

std::int64_t StrToInt64(const std::string& text) { return ToInt64(text); }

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

// Hands a finished file to the queue, which puts it in place once it is on disk.
std::shared_future<std::exception_ptr> Commit(xml::TBlockFileWriter& file, TCommitQueue& queue) {
    return queue.Add([&file] { file.Replace(file.Sync()); });
}

// Puts a file in place now, or raises what the queue reported for it.
void Place(xml::TBlockFileWriter& file, const std::shared_future<std::exception_ptr>& done) {
    if (!done.valid()) {
        file.Replace(file.Sync());
    } else if (done.get()) {
        std::rethrow_exception(done.get());
    }
}

void WriteTextFile(xml::TBlockFileWriter& text, const std::string& zoekwoord,
                   const TResultRows& rows) {
    const std::string_view head[] = {"\xEF\xBB\xBF",
                                     "Resultaat van zoeken in de gelabelde files op: ", zoekwoord,
                                     "\r\n\r\n", "Start row\tEnd row\tText\tFilename\r\n"};
    for (const std::string_view part : head) text.Write(part.data(), part.size());
    const std::size_t n = rows.RowCount();
    for (std::size_t i = 0; i < n; ++i) {
        const std::string_view cells[] = {rows.Cell(3, i), rows.Cell(4, i), rows.Cell(7, i),
                                          rows.Cell(1, i)};
        std::size_t size = 5;  // three tabs and CR LF
        for (const std::string_view cell : cells) size += cell.size();
        if (size >= xml::TBlockFileWriter::kBlock) {
            // A row this long is passed on piece by piece rather than gathered.
            for (int c = 0; c < 4; ++c) {
                text.Write(cells[c].data(), cells[c].size());
                text.Write(c < 3 ? "\t" : "\r\n", c < 3 ? 1 : 2);
            }
            continue;
        }
        char* out = text.Claim(size);
        for (int c = 0; c < 3; ++c) {
            out = xml::CopyInto(out, cells[c]);
            *out++ = '\t';
        }
        out = xml::CopyInto(out, cells[3]);
        *out++ = '\r';
        *out++ = '\n';
        text.Advance(out);
    }
}

}  // namespace

TPendingResults::~TPendingResults() {
    if (documentDone_.valid()) documentDone_.wait();
    if (textDone_.valid()) textDone_.wait();
}

std::unique_ptr<TPendingResults> WriteResults(const std::string& fnSave,
                                              const std::string& zoekwoord, const TResultRows& rows,
                                              const std::string& datum, TCommitQueue* queue) {
    // The text file goes where the last three characters say "csv"; when they already do, it
    // would overwrite the document just written.
    if (TextFilePathFor(fnSave) == fnSave) {
        throw UnsafePathError("Cannot save results to \"" + fnSave +
                              "\": the text file would replace the results document. Choose a "
                              "name that does not end in \"csv\".");
    }

    const std::size_t n = rows.RowCount();
    // Every numeral is converted before the document is opened, so that a bad cell leaves the
    // old file in place.
    struct TNumbers {
        std::int32_t startrij, eindrij;
        std::int64_t starttijd, eindtijd;
    };
    std::vector<TNumbers> numbers(n);
    for (std::size_t i = 0; i < n; ++i) {
        numbers[i].startrij = ToInteger(rows.Cell(3, i));
        numbers[i].eindrij = ToInteger(rows.Cell(4, i));
        numbers[i].starttijd = ToInt64(rows.Cell(5, i));
        numbers[i].eindtijd = ToInt64(rows.Cell(6, i));
    }

    auto pending = std::make_unique<TPendingResults>();
    pending->document_ = std::make_unique<xml::labelsearch::TZoekStreamWriter>(
        fnSave, datum,
        static_cast<std::int32_t>(
            std::min<std::size_t>(n, std::numeric_limits<std::int32_t>::max())),
        zoekwoord);
    for (std::size_t i = 0; i < n; ++i) {
        const TNumbers& row = numbers[i];
        pending->document_->AddBestand(rows.Cell(1, i), row.startrij, row.eindrij, row.starttijd,
                                       row.eindtijd, rows.Cell(7, i));
    }
    pending->document_->Finish();
    if (queue) pending->documentDone_ = Commit(pending->document_->File(), *queue);

    // The text file is written meanwhile. What goes wrong with it is kept to be raised once the
    // document is in place, where saving the two files one after the other would meet it.
    pending->fnExcel_ = TextFilePathFor(fnSave);
    try {
        pending->text_ = std::make_unique<xml::TBlockFileWriter>(
            pending->fnExcel_,
            [path = pending->fnExcel_](const std::string& reason) { FailTextFile(path, reason); });
        WriteTextFile(*pending->text_, zoekwoord, rows);
        pending->text_->Finish();
    } catch (...) {
        pending->textError_ = std::current_exception();
    }
    if (queue) {
        // A text file that failed stops the queue there, as it would stop the saves.
        const std::exception_ptr failed = pending->textError_;
        pending->textDone_ = failed ? queue->Add([failed] { std::rethrow_exception(failed); })
                                    : Commit(*pending->text_, *queue);
    }
    return pending;
}

void PlaceResults(TPendingResults& pending, std::string& fnExcel, TLines& log) {
    Place(pending.document_->File(), pending.documentDone_);
    fnExcel = pending.fnExcel_;
    if (pending.textError_) std::rethrow_exception(pending.textError_);
    Place(*pending.text_, pending.textDone_);
    log.Add(fnExcel);
}

}  // namespace gleanor
