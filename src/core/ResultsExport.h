#pragma once
// Saving the results grid: the results document and the tab-separated text file beside it.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>

#include "core/ResultRows.h"
#include "core/StringGrid.h"
#include "core/Work.h"
#include "documents/BlockFileWriter.h"
#include "documents/ZoekStreamWriter.h"

namespace gleanor {

// "Results_" + search word + ".xml", with the first blank (only the first) replaced by "_".
std::string ProposedResultsName(const std::string& zoekwoord);

// A cell as the text file holds it: as it stands, or, when it holds a tab, CR, LF or double
// quote, in double quotes with each inner one doubled.
std::string TextFileCell(std::string_view cell);
// The same, appended to `out`.
void AppendTextFileCell(std::string& out, std::string_view cell);

// The text-file path for a results path: its last three characters replaced by "csv".
std::string TextFilePathFor(const std::string& fnSave);

// Converts an integer numeral (leading blanks, optional sign, decimal digits or hexadecimal
// introduced by "$", "x", "X", "0x", "0X") to 32 or 64 bits. Throws ConvertError
// "'<text>' is not a valid integer value for Integer type" (or "Int64"), the text quoted as
// QuotedValue() gives it.
std::int32_t StrToInt(std::string_view text);
std::int64_t StrToInt64(std::string_view text);
// True when the text is such a numeral and fits 64 bits; its value goes to `value`.
bool IsInt64Numeral(std::string_view text, std::int64_t& value);

// Writes the results document at `fnSave` (date `datum`, search word, `found` = number of rows,
// one `bestand` per grid row), sets `fnExcel` to TextFilePathFor(fnSave), writes the text file
// there and appends it to `log`. Both files are written and on disk before either replaces its
// old file; any failure leaves both old files as they were (but for a rename that fails between
// the two). While the two are put in place, other programs saving into the folder wait
// (TPlacementLock), so that two saves of the same pair at once leave one or the other whole. A
// link at either path is replaced, never written through. A cell that is no numeral writes
// neither file; its error names the row's labelled file and, as where, "Start row: <n>".
// A `fnSave` that is its own text-file path (ending in "csv") is refused
// with UnsafePathError before anything is written. Errors are thrown as they occur: the
// document's as XmlSaveError "Cannot save "<path>": <reason>", the text file's as
// FileCreateError "Cannot create file "<absolute path>". <reason>" (fnExcel set), each path
// quoted as QuotedPath() gives it.
//
// The document is always well-formed XML 1.0 (see TZoekStreamWriter). In the text file a cell
// holding a tab, CR, LF or double quote is written in double quotes with inner ones doubled;
// the labelled file's path (column 1) is written in both files as DisplayText() shows it.
void SaveResults(const std::string& fnSave, const std::string& zoekwoord,
                 const TStringGrid& results, const std::string& datum, std::string& fnExcel,
                 TLines& log);

// The same export for rows held elsewhere than in a results grid: the same files and errors.
void SaveResults(const std::string& fnSave, const std::string& zoekwoord, const TResultRows& rows,
                 const std::string& datum, std::string& fnExcel, TLines& log);

// An export whose two files are written but not yet in place. Dropping it leaves both old files
// as they were, unless a serial queue already put them in place.
class TPendingResults {
public:
    // Waits until a serial queue is done with the files.
    ~TPendingResults();

private:
    friend std::unique_ptr<TPendingResults> WriteResults(const std::string&, const std::string&,
                                                         const TResultRows&, const std::string&,
                                                         TSerialQueue*);
    friend void PlaceResults(TPendingResults&, std::string&, TLines&);

    // Syncs both files, then puts them in place one right after the other, holding their
    // folders meanwhile.
    void PlacePair();

    std::unique_ptr<xml::labelsearch::TZoekStreamWriter> document_;
    std::string fnExcel_;
    std::unique_ptr<xml::TBlockFileWriter> text_;
    std::exception_ptr textError_;  // why the text file could not be written
    bool textFailed_ = false;       // the error met in placing the pair is the text file's
    // What a serial queue made of the pair, when one was given.
    std::shared_future<std::exception_ptr> done_;
};

// SaveResults in two steps, so that the disk can store one export while the next is produced.
// WriteResults writes both files beside their targets, without touching the old files, and
// raises the errors SaveResults raises before the document is complete (conversion errors before
// anything is written). PlaceResults syncs both and puts them in place, sets `fnExcel` and logs
// it, with the errors SaveResults raises from there on. With a serial queue, the pair is synced
// and put in place on the queue's thread, in the order of the saves (the first failure stops
// the queue), and PlaceResults waits for it.
std::unique_ptr<TPendingResults> WriteResults(const std::string& fnSave,
                                              const std::string& zoekwoord, const TResultRows& rows,
                                              const std::string& datum,
                                              TSerialQueue* queue = nullptr);
void PlaceResults(TPendingResults& pending, std::string& fnExcel, TLines& log);

namespace internal {
// Called between the two renames that put a pair in place (tests).
extern std::function<void()> betweenPairRenames;
// The most bytes of converted numerals an export keeps from its check to its writing; rows in
// parts beyond that are converted again part by part (8 MB; tests lower it).
extern std::size_t keptNumberBytes;
}  // namespace internal

}  // namespace gleanor
