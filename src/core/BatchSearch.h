#pragma once
// The search over all catalogue labels: each catalogue row's name in turn is searched and its
// results are saved into the write directory.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/FoundFiles.h"
#include "core/LabelSearch.h"
#include "core/ResultsGrid.h"
#include "core/StringGrid.h"
#include "core/Work.h"
#include "documents/XML_mijn_labels.h"

namespace gleanor {

// A results document and the text file beside it, both in place.
struct TResultPair {
    std::string document;
    std::string textFile;
};

// What a search leaves for the window to show. A search fills it in as it goes, so that one
// that stops part-way (an error, or a stop asked for) leaves it as far as it got.
struct TSearchState {
    std::string zoekwoord;       // the label searched; the batch's last one afterwards
    std::string fnSave;          // results document path of the label saved last
    std::string fnExcel;         // its text-file path
    std::string filesFoundText;  // texts of the two count labels
    std::string itemsFoundText;
    bool saveEnabled = false;     // whether "Save results" may save the grid
    bool resultsChanged = false;  // whether `results` replaces what the grid showed
    TResultsGrid results;
    TLines log;  // lines to add to the log (after clearing it when log.Cleared())
    xml::mijn_labels::IXMLMijnlabelsType mijnLabels;  // the labelled file loaded last
    std::vector<TSkippedFile> skipped;  // files passed over, when unreadable files are skipped
    std::string notice;                 // what a completed batch did, for a moment's display
    std::vector<TResultPair> written;   // the pairs the batch put in place, in order
};

// What the batch works on.
struct TBatchInput {
    std::vector<std::string> labels;           // the catalogue's names (column 3), in order
    std::shared_ptr<const TFoundFiles> files;  // the found-files list
    std::string schrijfDir;                    // the write directory
    std::string datum;                         // the date written into every document
    // Hits held in memory before they go to a temporary file (less where memory is scarce).
    std::size_t memoryBudget = std::size_t{64} << 20;
    // A labelled file that cannot be read is passed over (and reported) rather than stopping
    // every search there.
    bool skipUnreadable = false;
    // Where the label index of the read folder is kept, when the batch takes unchanged files
    // from it (and brings it up to date); none: every file is read anew.
    std::optional<TIndexPlace> index;
};

// True when the write directory is empty or the file system's root, where the batch never writes.
bool IsFileSystemRoot(const std::string& schrijfDir);
// Refuses a write directory that is empty or the file system's root, before anything happens.
void CheckWriteDirectory(const std::string& schrijfDir);

// Clears the log, then for every label searches the found files, sets the counts and saves
// Results_<label>.xml and its text file into the write directory, logging the text-file and
// document paths ("Not saved: <document path>" for a label whose save failed). The outcome,
// also when an error or a stop ends the batch part-way, is that of searching every file anew
// for every label and saving each in turn; but each file is read once (the batch is a consumer
// of the read pass), and the hits of all labels take no more memory than the hit budget and a
// block (THitStore: the rest waits in a temporary file in $TMPDIR), besides a part of the label
// being saved, which is read back and written a part at a time.
// A stop asked for through `work` ends the batch before the next label is saved, with the labels
// before it in place and the line "Batch cancelled before label <name>" logged; it raises
// TCancelled. A batch that completes ends the log with the line "Saved <n> label pairs (<h>
// hits) into <folder>", also put in state.notice; the counts name the label they count. With
// input.skipUnreadable, each label's files are those of its search with
// unreadable files skipped: a file that cannot be loaded is passed over for every label, one
// whose values a label's search cannot read for that label alone; each is added to
// state.skipped and logged (SkippedLine) when the files are read, before the saves. Running out
// of memory raises OutOfMemoryError "Cannot keep the hits of the labels: the memory available
// is too small for the batch's hit budget of <n> MB", naming no file; a failure of the
// temporary file that takes the hits beyond the budget names that file.
// Every pair put in place, and only those, is added to state.written, also when the batch ends
// part-way: what is on disk is known without reading the log.
void SearchAllLabels(const TBatchInput& input, TSearchState& state, TWork* work = nullptr);

}  // namespace gleanor
