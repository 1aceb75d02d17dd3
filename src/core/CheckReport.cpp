/*
 * Turns a finished or cancelled check into a one-line summary, a tab-separated file, terminal
 * lines or JSON. The three listings walk the findings by index and keep their order; the text and
 * JSON forms also embed the summary, so the wording of the totals comes from one place. The file
 * form takes its cells from TCheckFindings::Cell(), while JSON reads the raw values, so that it
 * can tell an absent value from a text.
 */
#include "core/CheckReport.h"

#include <filesystem>
#include <system_error>

#include "core/ErrorBoxText.h"
#include "core/LabelSearch.h"
#include "core/Paths.h"
#include "core/ResultsExport.h"
#include "documents/BlockFileWriter.h"
#include "documents/Errors.h"
#include "documents/MessageText.h"

namespace gleanor {

namespace {

std::string Counted(std::size_t count, const char* one, const char* many) {
    // Zero takes the plural: "0 errors", "1 error", "2 errors".
    return GroupedNumber(count) + " " + (count == 1 ? one : many);
}

// A text as a JSON string.
std::string JsonString(std::string_view text) {
    const std::string valid = DisplayText(std::string(text));
    std::string out = "\"";
    for (const char c : valid) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    static const char* const kHex = "0123456789abcdef";
                    out += "\\u00";
                    out += kHex[(c >> 4) & 0xF];
                    out += kHex[c & 0xF];
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

std::string JsonNumberOrNull(std::uint32_t number) {
    // Entries and lines count from 1, so 0 is free to mean none.
    return number ? std::to_string(number) : "null";
}

std::string JsonTextOrNull(std::string_view text) {
    return text.empty() ? "null" : JsonString(text);
}

}  // namespace

std::string CheckSummary(const TCheckFindings& findings, const TCheckRun& run) {
    std::string text;
    if (!run.completed) {
        text = "Check cancelled after " + GroupedNumber(run.checked) + " of " +
               GroupedNumber(run.files) + " files; ";
    }
    // Each finding raises one severity count when added, so the three counts add up to the total.
    text += Counted(findings.Count(), "finding", "findings") + " in " +
            Counted(findings.FilesWithFindings(), "file", "files") + ": " +
            Counted(findings.CountOf(TSeverity::kError), "error", "errors") + ", " +
            Counted(findings.CountOf(TSeverity::kWarning), "warning", "warnings") + ", " +
            Counted(findings.CountOf(TSeverity::kNote), "note", "notes");
    if (!run.catalogue) text += "; catalogue checks skipped (no catalogue loaded)";
    return text;
}

void SaveCheckReport(const std::string& path, const TCheckFindings& findings) {
    // Handed to the writer as its way to report a failure; it throws rather than returns. The
    // error_code form of absolute() keeps a second failure from hiding the first: the path is then
    // shown as given.
    const auto fail = [&path](const std::string& reason) {
        std::error_code ec;
        const auto absolute = std::filesystem::absolute(ToFsPath(path), ec);
        throw FileCreateError("Cannot create file \"" +
                              QuotedPath(ec ? path : FromFsPath(absolute)) + "\". " + reason);
    };
    xml::TBlockFileWriter file(path, fail);
    // The byte-order mark shares the first line's buffer, so it comes once, directly before the
    // header.
    std::string line = "\xEF\xBB\xBF";
    for (std::size_t c = 0; c < kCheckColumns; ++c) {
        // Headers skip TextFileCell(), as none holds a tab, line break or quote.
        line += (c ? "\t" : "") + std::string(CheckHeaders()[c]);
    }
    line += "\r\n";
    file.Write(line.data(), line.size());
    for (std::size_t i = 0; i < findings.Count(); ++i) {
        // One buffer serves all lines; clearing it drops the line already written.
        line.clear();
        for (std::size_t c = 0; c < kCheckColumns; ++c) {
            if (c) line += '\t';
            line += TextFileCell(findings.Cell(c, i));
        }
        line += "\r\n";
        file.Write(line.data(), line.size());
    }
    // Must come last, after every line: until then an old report at this path stays in place.
    file.Commit();
}

void WriteCheckText(std::ostream& out, const TCheckFindings& findings, const TCheckRun& run) {
    for (std::size_t i = 0; i < findings.Count(); ++i) {
        out << findings.Cell(kColFile, i);
        // The line number wins when both are known; an entry alone gives "a.xml, entry 3: ".
        if (findings.Line(i)) {
            out << ':' << findings.Line(i);
        } else if (findings.Entry(i)) {
            out << ", entry " << findings.Entry(i);
        }
        out << ": " << SeverityName(findings.Severity(i)) << ": " << KindName(findings.Kind(i))
            << ": " << findings.Detail(i);
        // An unknown-label finding gets no label suffix even though its label is held.
        if (!findings.Label(i).empty() && findings.Kind(i) != TCheckKind::kUnknownLabel) {
            out << " (label \u201C" << findings.Label(i) << "\u201D)";
        }
        if (!findings.Suggestion(i).empty()) out << "; " << SuggestionText(findings.Suggestion(i));
        out << '\n';
    }
    out << CheckSummary(findings, run) << '\n';
}

void WriteCheckJson(std::ostream& out, const TCheckFindings& findings, const TCheckRun& run) {
    out << "{\"summary\":{\"text\":" << JsonString(CheckSummary(findings, run))
        << ",\"files\":" << run.files << ",\"checked\":" << run.checked
        << ",\"completed\":" << (run.completed ? "true" : "false")
        << ",\"catalogue\":" << (run.catalogue ? "true" : "false")
        << ",\"findings\":" << findings.Count()
        << ",\"errors\":" << findings.CountOf(TSeverity::kError)
        << ",\"warnings\":" << findings.CountOf(TSeverity::kWarning)
        << ",\"notes\":" << findings.CountOf(TSeverity::kNote)
        << ",\"filesWithFindings\":" << findings.FilesWithFindings() << "},\n\"findings\":[";
    for (std::size_t i = 0; i < findings.Count(); ++i) {
        // The comma goes before every object but the first, so none trails the last. Severity and
        // kind are fixed names without quotes or backslashes and need no escaping; label and
        // detail are written as strings even when empty, unlike the fields that turn to null.
        out << (i ? ",\n" : "\n") << "{\"severity\":\"" << SeverityName(findings.Severity(i))
            << "\",\"kind\":\"" << KindName(findings.Kind(i))
            << "\",\"label\":" << JsonString(findings.Label(i))
            << ",\"file\":" << JsonTextOrNull(findings.File(i))
            << ",\"entry\":" << JsonNumberOrNull(findings.Entry(i))
            << ",\"line\":" << JsonNumberOrNull(findings.Line(i))
            << ",\"detail\":" << JsonString(findings.Detail(i))
            << ",\"suggestion\":" << JsonTextOrNull(findings.Suggestion(i)) << '}';
    }
    // With no findings this closes the bracket opened above, leaving a valid empty array.
    out << "\n]}\n";
}

}  // namespace gleanor
