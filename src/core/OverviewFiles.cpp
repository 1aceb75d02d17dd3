/*
 * Turns a gathered TOverview into text and saves it. The tab-separated and the aligned forms both
 * take their cell texts from OverviewCell, while the JSON form reads the label's fields itself, so
 * a changed column may need a change in both places. The matrix is built from the overview's
 * sparse cells and needs the very path list that the read pass was given. Files go out through
 * block file writers, whose failure handler throws FileCreateError; saving table and matrix
 * together depends on the order finish, sync, lock, stage, place.
 */
#include "core/OverviewFiles.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "core/ErrorBoxText.h"
#include "core/Paths.h"
#include "core/ResultsExport.h"
#include "documents/BlockFileWriter.h"
#include "documents/Errors.h"
#include "documents/MessageText.h"
#include "documents/PlacementLock.h"
#include "documents/Utf8.h"

namespace gleanor {

namespace {

const char* const kNotInCatalogue = "not in catalogue";

// The absolute form of a path, as the error message names it.
std::string FullPath(const std::string& path) {
    // The error_code form of absolute reports failure without throwing, so that the message about
    // the file still gets made, with the path as it was given.
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(ToFsPath(path), ec);
    return ec ? path : FromFsPath(absolute);
}

// The handler holds its own copy of the path, so it does not depend on the caller's string. The
// absolute path is worked out only when a failure is reported.
xml::TBlockFileWriter::TFail FailFor(const std::string& path) {
    return [path](const std::string& reason) {
        throw FileCreateError("Cannot create file \"" + QuotedPath(FullPath(path)) + "\". " +
                              reason);
    };
}

// `numerator / denominator` in decimal with one decimal, rounded half away from zero.
std::string OneDecimal(__int128 numerator, __int128 denominator) {
    // The sign is settled before both operands are made positive, because the rounding below works
    // on magnitudes. The denominator must not be zero; the callers test their counts first.
    const bool negative = (numerator < 0) != (denominator < 0) && numerator != 0;
    if (numerator < 0) numerator = -numerator;
    if (denominator < 0) denominator = -denominator;
    // Adding half a unit before the truncating division rounds halves up: 1 / 4 gives (20 + 4) / 8
    // = 3 tenths, so "0.3", and -1 / 4 gives "-0.3".
    const __int128 tenths = (numerator * 10 * 2 + denominator) / (denominator * 2);
    // The minus sign is dropped when the value rounds to zero, so -1 / 100 reads "0.0" and not
    // "-0.0".
    return (negative && tenths != 0 ? "-" : "") + DecimalOf(tenths / 10) + "." +
           DecimalOf(tenths % 10);
}

// The number of characters of a UTF-8 text, for aligning columns.
std::size_t Characters(std::string_view text) {
    std::size_t count = 0;
    // Counts the bytes that do not continue a character (those not of the form 10xxxxxx), so a
    // two-byte letter counts once. These are code points: a combining mark counts as a character
    // too.
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// A JSON string: quotes, backslashes and control characters escaped; invalid UTF-8 as U+FFFD.
std::string JsonString(const std::string& bytes) {
    const std::string text = IsValidUtf8(bytes) ? bytes : DisplayText(bytes);
    std::string out = "\"";
    for (const char c : text) {
        // Compared as unsigned, since where char is signed the bytes of a multi-byte character are
        // negative and would pass for control characters.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            // Room for the backslash, the u, four hexadecimal digits and the terminating null:
            // seven bytes.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// A share as a JSON number (a fraction, six decimals at most).
std::string JsonFraction(std::uint64_t part, std::uint64_t whole) {
    // Without files the division would give a NaN, which JSON cannot express.
    if (whole == 0) return "0";
    char text[32];
    // Six significant digits without trailing zeros: 1 of 3 gives 0.333333, 1 of 2 gives 0.5. Very
    // small shares come in exponent form (1e-05), which is a valid JSON number.
    std::snprintf(text, sizeof text, "%.6g",
                  static_cast<double>(part) / static_cast<double>(whole));
    return text;
}

// Writes the matrix into `file`.
void WriteMatrix(xml::TBlockFileWriter& file, const TOverview& overview,
                 const std::vector<std::string>& paths) {
    file.Write("\xEF\xBB\xBF", 3);
    std::string line = "File";
    for (const TOverviewLabel& label : overview.labels) {
        line += '\t';
        line += TextFileCell(label.name);
    }
    line += "\r\n";
    file.Write(line.data(), line.size());
    const std::size_t labels = overview.labels.size();
    for (std::size_t r = 0; r < overview.fileIndex.size(); ++r) {
        // The row number counts the files read, not the files of the list, so fileIndex has to
        // translate it; unreadable files have no row.
        line = TextFileCell(DisplayText(paths.at(overview.fileIndex[r])));
        // rowStart holds one element more than there are rows, so r + 1 is valid for the last row
        // as well. A file without entries has equal bounds and gets zeros only.
        auto cell = overview.cells.begin() + overview.rowStart[r];
        const auto end = overview.cells.begin() + overview.rowStart[r + 1];
        // Walks all labels and the row's cells side by side, which works because the cells are in
        // ascending label order. With five labels, the cells (1, 3) and (4, 1) give 0 3 0 0 1. A
        // cell out of order would hold up the walk and turn the rest of the row into zeros.
        for (std::size_t l = 0; l < labels; ++l) {
            if (cell != end && cell->label == l) {
                line += '\t';
                line += std::to_string(cell->count);
                ++cell;
            } else {
                line += "\t0";
            }
        }
        line += "\r\n";
        file.Write(line.data(), line.size());
    }
}

}  // namespace

const std::vector<std::string>& OverviewHeaders() {
    // Indexed by the numeric value of TOverviewColumn, so the order here, the enum and
    // kOverviewColumns have to change together.
    static const std::vector<std::string> headers = {
        "Label",          "In catalogue",  "Hits",           "Files with hits",
        "Share of files", "Timed entries", "Total duration", "Mean duration"};
    return headers;
}

std::string DecimalOf(__int128 number) {
    if (number == 0) return "0";
    const bool negative = number < 0;
    std::string digits;
    while (number != 0) {
        // The digits are taken from the negative number itself, as the lowest __int128 has no
        // positive counterpart. The remainder is then zero or negative and is negated per digit.
        // They come last digit first: -120 yields 0, 2, 1 and the sign, and is then reversed.
        const int digit = static_cast<int>(number % 10);
        digits += static_cast<char>('0' + (negative ? -digit : digit));
        number /= 10;
    }
    if (negative) digits += '-';
    std::reverse(digits.begin(), digits.end());
    return digits;
}

std::string OverviewCell(const TOverview& overview, std::size_t row, TOverviewColumn column) {
    const TOverviewLabel& label = overview.labels.at(row);
    switch (column) {
        case TOverviewColumn::Label:
            return label.name;
        case TOverviewColumn::InCatalogue:
            if (!label.inCatalogue) return kNotInCatalogue;
            return label.status.empty() ? "in catalogue" : label.status;
        case TOverviewColumn::Hits:
            return std::to_string(label.hits);
        case TOverviewColumn::Files:
            return std::to_string(label.files);
        case TOverviewColumn::Share:
            // Widened before the multiplication, so that times 100 cannot overflow 64 bits. One
            // file of eight gives 100 / 8, shown as "12.5%".
            return (overview.files ? OneDecimal(__int128(label.files) * 100, overview.files)
                                   : std::string("0.0")) +
                   "%";
        case TOverviewColumn::Timed:
            return std::to_string(label.timed);
        case TOverviewColumn::TotalDuration:
            // An empty cell means that no entry had usable times; durations that add up to zero
            // show "0".
            return label.timed ? DecimalOf(label.totalDuration) : std::string();
        case TOverviewColumn::MeanDuration:
            return label.timed ? OneDecimal(label.totalDuration, label.timed) : std::string();
    }
    // Reached only with a value outside the enum.
    return std::string();
}

std::string OverviewSummary(const TOverview& overview) {
    std::string line = std::to_string(overview.files) + " files, " +
                       std::to_string(overview.entries) + " entries, " +
                       std::to_string(overview.LabelsInFiles()) + " labels, " +
                       std::to_string(overview.filesWithoutEntry) + " files without any entry";
    if (overview.unreadable) {
        line += ", " + std::to_string(overview.unreadable) + " files could not be read";
    }
    return line + "; " + std::to_string(overview.timedEntries) + " of " +
           std::to_string(overview.entries) + " entries have usable times";
}

std::string OverviewTsv(const TOverview& overview, bool file) {
    const char* const end = file ? "\r\n" : "\n";
    std::string text = file ? "\xEF\xBB\xBF" : "";
    for (int c = 0; c < kOverviewColumns; ++c) {
        text += (c ? "\t" : "") + OverviewHeaders()[c];
    }
    text += end;
    for (std::size_t r = 0; r < overview.labels.size(); ++r) {
        for (int c = 0; c < kOverviewColumns; ++c) {
            if (c) text += '\t';
            text += TextFileCell(OverviewCell(overview, r, static_cast<TOverviewColumn>(c)));
        }
        text += end;
    }
    return text;
}

std::string OverviewText(const TOverview& overview) {
    std::vector<std::vector<std::string>> rows;
    // The headers go in as the first row, so that they count for the widths and are aligned like
    // the cells.
    rows.push_back(OverviewHeaders());
    for (std::size_t r = 0; r < overview.labels.size(); ++r) {
        std::vector<std::string>& cells = rows.emplace_back();
        for (int c = 0; c < kOverviewColumns; ++c) {
            std::string cell = OverviewCell(overview, r, static_cast<TOverviewColumn>(c));
            // One line per label, whatever its name holds.
            std::replace_if(
                cell.begin(), cell.end(),
                [](char ch) { return ch == '\n' || ch == '\r' || ch == '\t'; }, ' ');
            cells.push_back(std::move(cell));
        }
    }
    std::vector<std::size_t> width(kOverviewColumns, 0);
    for (const auto& cells : rows) {
        for (int c = 0; c < kOverviewColumns; ++c)
            width[c] = std::max(width[c], Characters(cells[c]));
    }
    std::string text = OverviewSummary(overview) + "\n\n";
    for (const auto& cells : rows) {
        std::string line;
        for (int c = 0; c < kOverviewColumns; ++c) {
            // The widths were measured over these same rows after the line breaks and tabs were
            // replaced, so this unsigned subtraction cannot wrap below zero.
            const std::string pad(width[c] - Characters(cells[c]), ' ');
            // Text left, numbers right.
            line += c < 2 ? cells[c] + pad : pad + cells[c];
            if (c + 1 < kOverviewColumns) line += "  ";
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        text += line + "\n";
    }
    return text;
}

std::string OverviewJson(const TOverview& overview) {
    std::string json = "{\"files\":" + std::to_string(overview.files) +
                       ",\"entries\":" + std::to_string(overview.entries) +
                       ",\"labels\":" + std::to_string(overview.LabelsInFiles()) +
                       ",\"filesWithoutEntry\":" + std::to_string(overview.filesWithoutEntry) +
                       ",\"unreadable\":" + std::to_string(overview.unreadable) +
                       ",\"timedEntries\":" + std::to_string(overview.timedEntries) + ",\"rows\":[";
    for (std::size_t r = 0; r < overview.labels.size(); ++r) {
        const TOverviewLabel& label = overview.labels[r];
        // The separator goes before each row but the first, which leaves no trailing comma;
        // without labels the array is simply empty.
        json += r ? ",\n" : "\n";
        json += "{\"label\":" + JsonString(label.name) +
                ",\"inCatalogue\":" + (label.inCatalogue ? "true" : "false") +
                ",\"status\":" + JsonString(label.status) +
                ",\"hits\":" + std::to_string(label.hits) +
                ",\"files\":" + std::to_string(label.files) +
                ",\"share\":" + JsonFraction(label.files, overview.files) +
                ",\"timed\":" + std::to_string(label.timed) +
                ",\"totalDuration\":" + (label.timed ? DecimalOf(label.totalDuration) : "null") +
                ",\"meanDuration\":" +
                (label.timed ? OneDecimal(label.totalDuration, label.timed) : "null") + "}";
    }
    return json + "\n]}\n";
}

std::string MatrixPathFor(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    // Only a dot within the file name counts as the start of an extension: "a.b/overview" gives
    // "a.b/overview_matrix", as its one dot lies in the folder part.
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = path.find_last_of('.');
    // A dot that begins the name (".tsv") is part of the name, not an extension.
    if (dot == std::string::npos || dot <= nameStart) dot = path.size();
    return path.substr(0, dot) + "_matrix" + path.substr(dot);
}

void SaveOverviewMatrix(const std::string& path, const TOverview& overview,
                        const std::vector<std::string>& paths) {
    xml::TBlockFileWriter file(path, FailFor(path));
    WriteMatrix(file, overview, paths);
    // Not reached when writing the matrix throws.
    file.Commit();
}

void SaveOverview(const std::string& path, const std::string& matrixPath, const TOverview& overview,
                  const std::vector<std::string>& paths) {
    xml::TBlockFileWriter table(path, FailFor(path));
    xml::TBlockFileWriter matrix(matrixPath, FailFor(matrixPath));
    const std::string tsv = OverviewTsv(overview, true);
    table.Write(tsv.data(), tsv.size());
    WriteMatrix(matrix, overview, paths);
    // Both writers are finished and synced before the lock is taken, so the placement lock is not
    // held during that disk work.
    table.Finish();
    matrix.Finish();
    // Both are on disk before either is put in place, one right after the other.
    const int tableSync = table.Sync();
    const int matrixSync = matrix.Sync();
    // One lock covers both folders and lasts until the function returns. Being declared after the
    // writers, it is released before they are destroyed.
    const xml::TPlacementLock lock({table.Folder(), matrix.Folder()});
    // Each writer gets the result of its own sync. Both stages come before the first Place, so
    // that an exception from either one leaves both old files unreplaced.
    table.Stage(tableSync);
    matrix.Stage(matrixSync);
    table.Place();
    matrix.Place();
}

}  // namespace gleanor
