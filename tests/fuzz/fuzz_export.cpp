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
#include <unicode/ustring.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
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

namespace {

using gleanor::TResultRows;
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

// What a well-formed document carries for `bytes`, worked out with ICU: one U+FFFD per maximal
// invalid subpart, and for control characters but tab, LF and CR, U+FFFE and U+FFFF.
std::string WellFormed(std::string_view bytes) {
    std::u16string units(bytes.size() + 1, u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(units.data(), static_cast<int32_t>(units.size()), &length, bytes.data(),
                         static_cast<int32_t>(bytes.size()), 0xFFFD, nullptr, &status);
    Expect(U_SUCCESS(status), "ICU could not decode");
    QString text(reinterpret_cast<const QChar*>(units.data()), length);
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xFFFE || u == 0xFFFF) {
            c = QChar(0xFFFD);
        }
    }
    return text.toStdString();
}

struct THit {
    std::string startrij, eindrij, starttijd, eindtijd, filenaam, tekst;
};

// The results document as Qt's reader gets it; aborts when it is not well-formed.
void ReadDocument(const std::string& bytes, std::string& naam, std::vector<THit>& hits) {
    QXmlStreamReader reader(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    std::string* text = nullptr;
    const auto attribute = [&reader](const char* name) {
        return reader.attributes().value(QLatin1String(name)).toString().toStdString();
    };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
            case QXmlStreamReader::StartElement: {
                const QString name = reader.name().toString();
                text = nullptr;
                if (name == "naam") {
                    text = &naam;
                } else if (name == "bestand") {
                    hits.push_back({attribute("startrij"), attribute("eindrij"),
                                    attribute("starttijd"), attribute("eindtijd"), "", ""});
                } else if (name == "filenaam" && !hits.empty()) {
                    text = &hits.back().filenaam;
                } else if (name == "tekst" && !hits.empty()) {
                    text = &hits.back().tekst;
                }
                break;
            }
            case QXmlStreamReader::Characters:
                if (text) *text += reader.text().toString().toStdString();
                break;
            case QXmlStreamReader::EndElement:
                text = nullptr;
                break;
            default:
                break;
        }
    }
    Expect(!reader.hasError(), "document not well-formed: " + reader.errorString().toStdString());
}

// The text file as a spreadsheet reads it (tab-separated, CR LF, double-quoted fields).
Rows ReadTextFile(std::string_view bytes) {
    Expect(bytes.substr(0, 3) == "\xEF\xBB\xBF", "no byte-order mark");
    Rows lines;
    std::vector<std::string> line;
    std::string field;
    std::size_t i = 3;
    while (i < bytes.size()) {
        if (bytes[i] == '"') {
            for (++i;; ++i) {
                Expect(i < bytes.size(), "a quoted field runs to the end");
                if (bytes[i] != '"') {
                    field += bytes[i];
                } else if (i + 1 < bytes.size() && bytes[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
        } else {
            while (i < bytes.size() && bytes[i] != '\t' && bytes[i] != '\r' && bytes[i] != '\n') {
                field += bytes[i++];
            }
        }
        line.push_back(std::move(field));
        field.clear();
        if (bytes.substr(i, 1) == "\t") {
            ++i;
        } else if (bytes.substr(i, 2) == "\r\n") {
            lines.push_back(std::move(line));
            line.clear();
            i += 2;
        } else {
            Fail("a field ends in something else than a tab or CR LF");
        }
    }
    Expect(line.empty(), "the last line has no CR LF");
    return lines;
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

    std::string naam;
    std::vector<THit> hits;
    ReadDocument(ReadAll(fnSave), naam, hits);
    Expect(naam == WellFormed(zoekwoord), "naam");
    Expect(hits.size() == rows.size(), "number of hits");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        const THit& hit = hits[i];
        Expect(hit.startrij == std::to_string(gleanor::StrToInt(row[3])), "startrij");
        Expect(hit.eindrij == std::to_string(gleanor::StrToInt(row[4])), "eindrij");
        Expect(hit.starttijd == std::to_string(gleanor::StrToInt64(row[5])), "starttijd");
        Expect(hit.eindtijd == std::to_string(gleanor::StrToInt64(row[6])), "eindtijd");
        Expect(hit.filenaam == WellFormed(gleanor::DisplayText(row[1])), "filenaam");
        Expect(hit.tekst == WellFormed(row[7]), "tekst");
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
