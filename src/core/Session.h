#pragma once
// The program's state for one run and the user's actions on it, without any window: the read and
// write directories, the found-files list, the catalogue and its grid, the search word, the
// results grid, the log, the paths of the last save and the settings store. The window and the
// command line are views over one session; each action returns what they show beyond the state
// (the tab to bring forward) or raises the error they report, after leaving the state as far as
// the action got.
//
// Long actions (the scan, the searches, a save) come as a job. Run() does the work and may run on
// another thread: it changes nothing of the session, and reads only what the job took when it
// was made (copies, and for a save the results grid). Finish(), back on the session's thread,
// applies what the work left. Between a job's making and its Finish(), only reading the session
// is allowed: the front ends start no other action meanwhile (the window disables them), so the
// grid a save reads stays as it is.

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/BatchSearch.h"
#include "core/CheckFindings.h"
#include "core/CheckReport.h"
#include "core/FoundFiles.h"
#include "core/LabelIndex.h"
#include "core/LabelMatcher.h"
#include "core/Overview.h"
#include "core/ResultsGrid.h"
#include "core/ShownRows.h"
#include "core/StringGrid.h"
#include "core/Work.h"
#include "core/defSettingsGleanor.h"
#include "documents/XML_de_labels.h"
#include "documents/XML_mijn_labels.h"

namespace gleanor {

class TSession;

// The tabs of the window, in order.
// Checks comes after "Files with the label" on screen; the window places each tab itself.
enum class TTab { Settings, LabelFiles, AvailableLabels, FilesMetLabel, Rommel, Overview, Checks };

// The views the labelling pass fills.
struct TLabellingViews {
    bool check = true;
    bool overview = true;
};

// What an action shows beyond the state.
struct TOutcome {
    std::optional<TTab> tab;  // the tab to bring forward, if any
    bool cancelled = false;   // the work stopped at the user's request
    // The labelled files a search passed over because they could not be read, to be reported
    // together when it ends.
    std::vector<TSkippedFile> skipped;
    // A line that says what completed work did, shown for a few seconds ("" for none).
    std::string notice;
    // The results documents and text files the batch put in place, in order, also when it
    // stopped part-way.
    std::vector<TResultPair> written;
};

// What the session reports beyond its state, named for what each holds; a front end puts each in
// the control that shows it.
struct TShown {
    std::string settingsFileReport;  // what became of the settings file: read, created, saved
    // The read and write directories as the settings last gave them (which a choice on the
    // Settings tab does not change until the settings are saved).
    std::string readDirectory, writeDirectory;
    // The newest of two reports: the catalogue path when the settings are shown, and the
    // outcome of each scan (a count, "Scan cancelled", "No label files looked at").
    std::string statusLine;
    std::string scanReport;  // the outcome of the last scan; "" before the first
    // The folders and the catalogue file as chosen on the Settings tab.
    std::string chosenReadDirectory, chosenWriteDirectory, chosenCatalogueFile;
    // The label searched for, or "Search all labels" while the batch is chosen.
    std::string searchFor = "Search word";
    std::string filesFound = "Nothing found";  // the count texts of the last search
    std::string itemsFound = "Nothing found";
    bool canSaveResults = false;  // whether "Save results" may save the results grid
    // Why the text of the results filter cannot be used ("" when it can), shown at its field.
    std::string filterMessage;
    // Why the pattern typed on "Available Labels" cannot be used ("" when it can).
    std::string patternMessage;
    std::string openDialogFolder;  // where the open dialog starts
    // The title and description are the user's to edit: the fields take these texts only when
    // the settings are shown, which `settingsShown` counts.
    std::string title, description;
    unsigned long long settingsShown = 0;
};

// A long action. Made by the session; Run() once, then Finish() once.
class TJob {
public:
    // Arrange: a sort or a filter of the results grid's rows. Labelling: the one read of every
    // found file that fills the views of the labelling (the check, and the overview beside it);
    // Overview: that read for the overview alone.
    enum class TKind { Scan, Search, Batch, Save, Arrange, Overview, Labelling };

    virtual ~TJob() = default;
    // The kind of work, for a progress display.
    TKind Kind() const { return kind_; }
    // Whether a stop asked for can end the work early. A save cannot: it writes its two files
    // whole and runs to its end.
    bool Stoppable() const { return kind_ != TKind::Save; }
    // Does the work, reporting progress to `work` and stopping where it asks to. Changes nothing
    // of the session; never throws (an error is kept for Finish()).
    void Run(TWork& work);
    // Applies what the work left to the session and returns what to show beyond it; raises the
    // work's error after that. A stop asked for is no error: the outcome says it was cancelled.
    TOutcome Finish();
    // The same, but the work's error is handed back in `error` (null when there is none) rather
    // than raised, with the outcome as far as the work got.
    TOutcome Finish(std::exception_ptr& error);

protected:
    TJob(TSession& session, TKind kind);
    // The work itself; may raise TCancelled.
    virtual void Work(TWork& work) = 0;
    // Applies the outcome: completed, or stopped part-way (by an error or a cancel).
    virtual TOutcome Apply(bool completed) = 0;
    // Whether the work stopped because a stop was asked for.
    bool Cancelled() const { return cancelled_; }

    TSession& session_;

private:
    const TKind kind_;
    // The session's test hooks as they were when the job was made.
    const std::function<void(std::size_t, const TWork&)> stepHook_;
    const std::function<void(std::size_t, const TWork&)> labelHook_;
    std::exception_ptr error_;
    bool cancelled_ = false;
    bool completed_ = false;
};

// What the last check of the labelling found, and how it went.
struct TCheckOutcome {
    TCheckFindings findings;
    TCheckRun run;
    std::string summary;  // CheckSummary()
};

// How the session starts.
struct TStartOptions {
    std::string settingsFile;    // "" for the user's settings file
    bool createSettings = true;  // create a missing settings file (never for the command line)
    // A settings file named by the user must be there: a missing one, or a folder, is an error
    // rather than a reason to take the defaults.
    bool settingsMustExist = false;
    bool loadCatalogue = true;  // load the catalogue the settings name
};

class TSession {
public:
    TSession();
    ~TSession();
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;

    // Start-up: text formats, settings loaded or created, read and shown, the catalogue they name
    // loaded. A settings file that cannot be read (or made) raises its error, naming the file (or
    // the settings folder, when that is what failed). A catalogue that cannot be loaded does not
    // stop the start: the program starts without one, and its error is returned to be shown
    // (null when there is none).
    std::exception_ptr Start(const TStartOptions& options = TStartOptions());

    // --- Settings tab
    // The read-directory choice: the folder chosen, or nullopt for a cancel (which empties the
    // read directory but leaves the field).
    void ChooseReadDirectory(const std::optional<std::string>& folder);
    // The write-directory choice, the same way.
    void ChooseWriteDirectory(const std::optional<std::string>& folder);
    // The catalogue-file choice: its path is kept and shown, not loaded; nullopt changes nothing.
    void ChooseCatalogueFile(const std::optional<std::string>& path);
    // "When a labelled file cannot be read": skip it and report (true) or stop (false). Taken at
    // once; stored by "Save these settings".
    void SetSkipUnreadable(bool skip) { skipUnreadable_ = skip; }
    bool SkipUnreadable() const { return skipUnreadable_; }
    // Whether the search keeps and uses the label index of the read folder (on unless the
    // settings say "off"). Taken at once; stored by "Save these settings".
    void SetUseIndex(bool use) { useIndex_ = use; }
    bool UseIndex() const { return useIndex_; }
    // How the last search used the index.
    const TIndexUse& IndexUse() const { return indexUse_; }
    // "Save these settings" with the texts of the title and description fields.
    void SaveSettings(const std::string& titel, const std::string& description);

    // --- Label files menu
    // "Select Labels files directories": the folder chosen, or nullopt for a cancel. A cancel
    // takes effect at once and gives no job.
    std::unique_ptr<TJob> Scan(const std::optional<std::string>& folder);
    // "Open available label file" with the file chosen: loads and shows the catalogue.
    TOutcome OpenCatalogue(const std::string& path);

    // --- Search
    // A click on row `row` of the catalogue grid: its name becomes the search word.
    void ClickCatalogueRow(int row);
    // Several rows of the catalogue grid selected together (rows as the grid shows them): the
    // search looks for every one of their names, in one pass. One row is a click on it.
    void SelectCatalogueRows(const std::vector<int>& rows);
    // The pattern field of "Available Labels": the catalogue grid shows the rows whose name
    // the glob (wildcards * and ?) or regular expression matches, and the search looks for every
    // label in the files the pattern matches. An empty text shows every row and makes the rows
    // clicked last the search word again. A bad regular expression changes neither; its message
    // goes to Shown().patternMessage.
    void SetCataloguePattern(const std::string& text, bool regex);
    // The catalogue rows the grid shows, in order: those the pattern matches.
    std::size_t CatalogueShownCount() const;
    std::size_t CatalogueShownRow(std::size_t at) const;
    // Counts changes of the rows the catalogue grid shows.
    unsigned long long CatalogueShownChanges() const { return catalogueChanges_; }
    // A label named without the catalogue (from the command line) becomes the search word.
    void SetSearchWord(const std::string& label);
    // Several labels named without the catalogue: the search looks for all of them at once.
    void SetSearchLabels(const std::vector<std::string>& labels);
    // A glob or a regular expression named without the catalogue: the search looks for every
    // label it matches. A bad regular expression raises Error with its message.
    void SetSearchPattern(const std::string& pattern, bool regex);
    // "Search for label": the catalogue's tab.
    TOutcome ShowCatalogue() const { return TOutcome{TTab::AvailableLabels, false, {}, {}, {}}; }
    // "Do All labels" ticked or cleared.
    void SetDoAll(bool ticked);
    bool DoAll() const { return doAll_; }
    // The search button: the search over all labels while "Do All labels" is ticked, otherwise
    // the single search. With `sink`, the single search hands its rows to it file by file and
    // keeps none (the command line's output, written as the files are read).
    std::unique_ptr<TJob> Search(TRowSink* sink = nullptr);

    // --- Save results
    // The proposed results file name for the search word, which becomes the save path.
    std::string ProposeResultsName();
    // Saves the results grid to `path` and its text file beside it.
    std::unique_ptr<TJob> SaveResults(const std::string& path);

    // --- The rows of the results grid shown: sorted and filtered
    // Which rows are shown, in which order.
    const THitsView& Hits() const { return hits_; }
    // Counts changes of what Hits() shows (a new grid, a sort or a filter taken).
    unsigned long long HitsChanges() const { return hitsChanges_; }
    // Counts new grids (searches), after each of which every row is shown in search order.
    unsigned long long HitsResets() const { return hitsResets_; }
    // A click on the header of `column`: the sort it asks for, as a job.
    std::unique_ptr<TJob> SortHits(std::size_t column);
    // The text of the filter field: the rows it keeps, as a job. A bad regular expression gives
    // no job, keeps the rows shown and sets Shown().filterMessage.
    std::unique_ptr<TJob> FilterHits(const std::string& text, TFilterKind kind);
    // "Save shown rows": the rows shown, in their order, saved as "Save results" saves them all.
    std::unique_ptr<TJob> SaveShownRows(const std::string& path);
    // --- The labelling pass: "Check labels" and the overview
    // One read of every found labelled file (the labelling pass) that fills the views asked
    // for: the check of the labelling against the catalogue loaded, if any (a stopped check
    // keeps what it found), and the overview of the labels the files carry beside those the
    // catalogue lists (a stop keeps the overview there was). Its kind is Labelling when the
    // check is among the views, Overview otherwise.
    std::unique_ptr<TJob> ReadLabelling(TLabellingViews views);
    // The pass with one view (the commands of the command line).
    std::unique_ptr<TJob> CheckLabelling() { return ReadLabelling({true, false}); }
    std::unique_ptr<TJob> ReadOverview() { return ReadLabelling({false, true}); }
    // "Save overview": the table at `path` and the label x file matrix beside it
    // (MatrixPathFor), both whole or neither. Raises an error when there is no overview yet.
    std::unique_ptr<TJob> SaveOverview(const std::string& path);
    // A click on a label of the overview (its bar or its row): it becomes the search word, as
    // with a click in the catalogue.
    void ClickOverviewLabel(const std::string& label);
    // The catalogue's labels and their status; none without a catalogue.
    std::vector<TCatalogueLabel> CatalogueLabels() const;
    // The last check's outcome; null before the first.
    const std::shared_ptr<const TCheckOutcome>& Check() const { return check_; }
    // Whether a catalogue is loaded, for the checks that need one.
    bool HasCatalogue() const { return static_cast<bool>(deLabels_); }

    // Runs a job here and now (for a front end without a window, and tests).
    TOutcome RunNow(std::unique_ptr<TJob> job, TWork* work = nullptr);

    // --- State, to show
    const TShown& Shown() const { return shown_; }
    const std::string& LeesDir() const { return leesDir_; }
    const std::string& SchrijfDir() const { return schrijfDir_; }
    const std::shared_ptr<const TFoundFiles>& Found() const { return found_; }
    const xml::de_labels::IXMLLabelsType& DeLabels() const { return deLabels_; }
    const TStringGrid& Catalogue() const { return catalogue_; }
    const std::string& Zoekwoord() const { return zoekwoord_; }
    const TResultsGrid& Results() const { return results_; }
    const TLines& Log() const { return log_; }
    const std::string& FnSave() const { return fnSave_; }
    const std::string& FnExcel() const { return fnExcel_; }
    const xml::mijn_labels::IXMLMijnlabelsType& MijnLabels() const { return mijnLabels_; }
    const TSettingsStore& Settings() const { return settings_; }
    // The last overview gathered, and the list of files it read (null before the first).
    const std::shared_ptr<const TOverview>& Overview() const { return overview_; }
    const std::shared_ptr<const TFoundFiles>& OverviewFiles() const { return overviewFiles_; }

    // Called before every file (or folder) of the work of every job made from now on, on the
    // work's thread: lets a test stop or slow the work at a chosen point.
    std::function<void(std::size_t index, const TWork& work)> stepHook;
    // The same before each label the batch saves (counted from 1).
    std::function<void(std::size_t label, const TWork& work)> labelHook;

private:
    friend class TScanJob;
    friend class TSearchJob;
    friend class TBatchJob;
    friend class TSaveJob;
    friend class TSortJob;
    friend class TFilterJob;
    friend class TSaveOverviewJob;
    friend class TLabellingJob;

    void LoadOrCreateSettings(const TStartOptions& options);
    void ReadSettings();
    void ShowSettings();
    void LoadCatalogueAtStartUp();
    // Loads the catalogue into the grid; an error names the file.
    void LoadCatalogue(const std::string& path);
    // The state a search starts from, as the window shows it now.
    TSearchState CurrentSearchState() const;
    // Takes what a search left.
    void TakeSearchState(TSearchState& state);
    // The search looks for `labels` (one: the single search).
    void TargetLabels(const std::vector<std::string>& labels);
    // The search looks for what `matcher` matches.
    void TargetMatcher(std::unique_ptr<TLabelMatcher> matcher);
    // Every row of a new results grid shown in search order.
    void ResetHits();
    // The rows the pattern keeps of a catalogue loaded anew.
    void RefilterCatalogue();

    TSettingsStore settings_;
    TShown shown_;
    std::string leesDir_;
    std::string schrijfDir_;
    std::shared_ptr<const TFoundFiles> found_;
    xml::de_labels::IXMLLabelsType deLabels_;
    xml::mijn_labels::IXMLMijnlabelsType mijnLabels_;
    TStringGrid catalogue_;
    std::string zoekwoord_;
    TResultsGrid results_;
    TLines log_;
    std::string fnSave_;
    std::string fnExcel_;
    bool doAll_ = false;
    bool skipUnreadable_ = false;
    // What the search looks for when it is more than the one label `zoekwoord_` (null then).
    std::shared_ptr<const TLabelMatcher> target_;
    std::vector<std::string> clickedLabels_;    // the rows clicked last, under a pattern
    std::vector<std::uint32_t> catalogueRows_;  // shown under a pattern
    bool catalogueFiltered_ = false;
    std::string cataloguePattern_;  // while filtered: the pattern, and whether a regex
    bool catalogueRegex_ = false;
    unsigned long long catalogueChanges_ = 0;
    THitsView hits_;
    unsigned long long hitsChanges_ = 0;
    unsigned long long hitsResets_ = 0;
    bool useIndex_ = true;
    TIndexUse indexUse_;
    std::shared_ptr<const TOverview> overview_;
    std::shared_ptr<const TFoundFiles> overviewFiles_;
    std::shared_ptr<const TCheckOutcome> check_;
};

}  // namespace gleanor
