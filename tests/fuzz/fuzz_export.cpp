// Fuzzing the results export: cells of any bytes go in, and both files must give them back. The
// document must be well-formed XML holding each text (each character XML cannot carry, and each
// invalid UTF-8 sequence, as U+FFFD); the text file must hold exactly the cells, a cell with a
// tab, line break or double quote quoted, the labelled file's path as the window shows it.
//
// Input: byte 0 is the separator of the cells that follow, byte 1 holds flags (bit 0: keep the
// number cells as they are, so that conversion errors are met; otherwise a cell that is no
// numeral is replaced by a decimal one). The cells are the search word, then six per row: path,
// start row, end row, start time, end time, text.

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/ErrorBoxText.h"
#include "core/ResultsExport.h"
#include "documents/Errors.h"
#include "documents/MessageText.h"
#include "support/ResultsReaders.h"

namespace {

using gleanor::TResultRows;
using gleanor::test::ReadHit;
using gleanor::test::ReadResults;
using gleanor::test::ReadResultsDocument;
using gleanor::test::ReadTextFile;
using gleanor::test::WellFormedText;
using Rows = std::vector<std::vector<std::string>>;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "fuzz_export: %s\n", what.c_str());
    std::abort();
}

void Expect(bool holds, const std::string& what) {
    if (!holds) Fail(what);
}

class TRows : public TResultRows {
public:
    explicit TRows(const Rows& rows) : rows_(rows) {}
    std::size_t RowCount() const override { return rows_.size(); }
    std::string_view Cell(std::size_t col, std::size_t row) const override {
        return rows_[row][col];
    }

private:
    const Rows& rows_;
};

// A folder of our own for the two files, on a memory file system where there is one. It is
// named after the process; those of processes that ended without removing theirs (libFuzzer
// often leaves without running exit handlers) are removed first.
const std::string& Folder() {
    static const std::string folder = [] {
        const std::filesystem::path base =
            std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
        const std::string prefix = "fuzz_export-";
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(base, ignored)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(prefix, 0) != 0) continue;
            const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
            if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
                std::filesystem::remove_all(entry.path(), ignored);
            }
        }
        const std::filesystem::path path = base / (prefix + std::to_string(::getpid()));
        std::filesystem::remove_all(path, ignored);
        if (!std::filesystem::create_directory(path, ignored)) Fail("no folder of our own");
        return path.string();
    }();
    return folder;
}

std::string ReadAll(const std::string& path) {
    std::string bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
            bytes.append(buffer, n);
        }
        std::fclose(file);
    }
    return bytes;
}

bool Converts(const std::string& cell, bool wide) {
    try {
        wide ? gleanor::StrToInt64(cell) : gleanor::StrToInt(cell);
        return true;
    } catch (const gleanor::ConvertError&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const char separator = static_cast<char>(data[0]);
    const bool keepNumbers = data[1] & 1;
    std::vector<std::string> cells(1);
    for (std::size_t i = 2; i < size; ++i) {
        if (static_cast<char>(data[i]) == separator) {
            cells.emplace_back();
        } else {
            cells.back() += static_cast<char>(data[i]);
        }
    }
    const std::string zoekwoord = cells[0];
    Rows rows;
    for (std::size_t c = 1; c < cells.size(); c += 6) {
        std::vector<std::string> row(8);
        row[0] = std::to_string(rows.size() + 1);
        row[2] = zoekwoord;
        const std::size_t columns[] = {1, 3, 4, 5, 6, 7};
        for (std::size_t k = 0; k < 6 && c + k < cells.size(); ++k) row[columns[k]] = cells[c + k];
        for (const std::size_t col : {3, 4, 5, 6}) {
            if (!keepNumbers && !Converts(row[col], col >= 5)) {
                row[col] = std::to_string(row[col].size());
            }
        }
        rows.push_back(std::move(row));
    }

    const std::string fnSave = Folder() + "/Results.xml";
    const std::string csv = Folder() + "/Results.csv";
    std::filesystem::remove(fnSave);
    std::filesystem::remove(csv);
    std::string fnExcel;
    gleanor::TLines log;
    try {
        gleanor::SaveResults(fnSave, zoekwoord, TRows(rows), "05-03-2025", fnExcel, log);
    } catch (const gleanor::ConvertError& e) {
        // The first cell that is no numeral, row by row, is the one named; nothing is written.
        std::string expected;
        for (const auto& row : rows) {
            for (const std::size_t col : {3, 4, 5, 6}) {
                if (expected.empty() && !Converts(row[col], col >= 5)) {
                    expected = "'" + gleanor::QuotedValue(row[col]) +
                               "' is not a valid integer value for " +
                               (col >= 5 ? "Int64" : "Integer") + " type";
                }
            }
        }
        Expect(std::string(e.what()) == expected,
               std::string("conversion message: ") + e.what() + "\nexpected: " + expected);
        Expect(!std::filesystem::exists(fnSave) && !std::filesystem::exists(csv),
               "a file was written despite a conversion error");
        return 0;
    }
    Expect(fnExcel == csv, "fnExcel");
    Expect(log.Count() == 1 && log[0] == csv, "log");

    // A file that breaks its rules raises, and the uncaught exception ends the run as a crash.
    const ReadResults document = ReadResultsDocument(ReadAll(fnSave));
    const std::vector<ReadHit>& hits = document.hits;
    Expect(document.naam == WellFormedText(zoekwoord), "naam");
    Expect(hits.size() == rows.size(), "number of hits");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        const ReadHit& hit = hits[i];
        Expect(hit.startrij == std::to_string(gleanor::StrToInt(row[3])), "startrij");
        Expect(hit.eindrij == std::to_string(gleanor::StrToInt(row[4])), "eindrij");
        Expect(hit.starttijd == std::to_string(gleanor::StrToInt64(row[5])), "starttijd");
        Expect(hit.eindtijd == std::to_string(gleanor::StrToInt64(row[6])), "eindtijd");
        Expect(hit.filenaam == WellFormedText(gleanor::DisplayText(row[1])), "filenaam");
        Expect(hit.tekst == WellFormedText(row[7]), "tekst");
    }

    Rows expected = {{"Resultaat van zoeken in de gelabelde files op: " + zoekwoord},
                     {""},
                     {"Start row", "End row", "Text", "Filename"}};
    for (const auto& row : rows)
        expected.push_back({row[3], row[4], row[7], gleanor::DisplayText(row[1])});
    Expect(ReadTextFile(ReadAll(csv)) == expected, "text file");

    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Folder())) {
        ++entries;
    }
    Expect(entries == 2, "a temporary was left behind");
    return 0;
}
