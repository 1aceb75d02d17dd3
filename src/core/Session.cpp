/*
 * Keeps the program's state (settings, found files, catalogue, search target, results, view of the
 * results, log) and changes it on request. Long work is put in a job: its constructor copies or
 * shares what it needs from the session, Work does the task and writes to the job's own members,
 * and Apply carries the result back into the session. Run must therefore come before Finish, which
 * calls Apply. The short requests change the session directly and leave the texts to display in
 * shown_. A search goes by zoekwoord_ alone, or by target_ when several labels or a pattern are
 * asked for.
 */
#include "core/Session.h"

#include <unistd.h>

#include <QString>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/AvailableLabels.h"
#include "core/Collation.h"
#include "core/Discovery.h"
#include "core/FormatSettings.h"
#include "core/LabelIndex.h"
#include "core/LabelSearch.h"
#include "core/OverviewFiles.h"
#include "core/Paths.h"
#include "core/ResultsExport.h"
#include "core/ResultsFilter.h"
#include "core/ResultsSort.h"
#include "core/VariantBoolean.h"
#include "documents/Errors.h"
#include "documents/MessageText.h"

namespace gleanor {

namespace {

const char* const kDefaultDescription =
    "Gleanor is a program that helps you to collect the label results from  one or more "
    "labelled files";
// Both grids start with this many empty rows, until a catalogue or a search fills them.
constexpr std::size_t kGridRows = 100;

// The texts of the settings element `onleesbaar`.
const char* const kStop = "stop";
const char* const kSkip = "skip";

// Whether the settings ask to skip labelled files that cannot be read: "skip", or "stop", in
// any letter case; a missing or empty element is "stop".
bool ReadUnreadableChoice(const std::optional<std::string>& text) {
    if (!text || text->empty()) return false;
    // Only the setting's letters are lowered, so the words compared with must be lower case
    // themselves. The length test comes first and keeps std::equal from reading past the word:
    // "SKIP" matches "skip", while "skips" already fails on 5 against 4.
    const auto is = [&](const char* word) {
        return text->size() == std::strlen(word) &&
               std::equal(text->begin(), text->end(), word, [](char a, char b) {
                   // std::tolower is defined only for values an unsigned char can hold, and a
                   // UTF-8 byte above 127 may be a negative char; hence the cast.
                   return std::tolower(static_cast<unsigned char>(a)) == b;
               });
    };
    if (is(kSkip)) return true;
    if (is(kStop)) return false;
    throw ConvertError("Element \"onleesbaar\" must read \"stop\" or \"skip\", not \"" +
                       QuotedValue(*text) + "\"");
}

// Whether the settings ask for the label index: "on" or "off", in any letter case; a missing or
// empty element is "on".
bool ReadIndexChoice(const std::optional<std::string>& text) {
    if (!text || text->empty()) return true;
    QString word = QString::fromStdString(*text).toLower();
    if (word == QStringLiteral("on")) return true;
    if (word == QStringLiteral("off")) return false;
    throw ConvertError("Element \"labelindex\" must read \"on\" or \"off\", not \"" +
                       QuotedValue(*text) + "\"");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Jobs

TJob::TJob(TSession& session, TKind kind)
    : session_(session), kind_(kind), stepHook_(session.stepHook), labelHook_(session.labelHook) {}

// Runs Work and turns whatever it throws into a flag or a stored exception, so that a failure on a
// worker reaches the caller through Finish. Afterwards one of three holds: completed_ is set,
// cancelled_ is set, or error_ holds the exception. A job whose Work returned normally counts as
// completed, even if a stop was asked for at the last moment.
void TJob::Run(TWork& work) {
    // The hooks were copied from the session when the job was made. A callback the caller has
    // already put in `work` goes before them.
    if (stepHook_ && !work.onStep) work.onStep = stepHook_;
    if (labelHook_ && !work.onLabel) {
        // The hook is copied into the lambda but `work` is held by reference. The lambda is stored
        // in that same object, so `work` must stay where it is for as long as the callback can be
        // called.
        work.onLabel = [hook = labelHook_, &work](std::size_t label) { hook(label, work); };
    }
    try {
        Work(work);
        completed_ = true;
    } catch (const TCancelled&) {
        cancelled_ = true;
    } catch (...) {
        // A stop asked for wins over an error met meanwhile (a file that failed while it was
        // being read when the stop came): the user asked to stop, and hears of no error.
        if (work.Cancelled()) {
            cancelled_ = true;
        } else {
            error_ = std::current_exception();
        }
    }
}

// The error is thrown after Apply has run, so the session already holds what the job kept, such as
// its log lines. The outcome itself is lost to the caller in that case.
TOutcome TJob::Finish() {
    std::exception_ptr error;
    TOutcome outcome = Finish(error);
    if (error) std::rethrow_exception(error);
    return outcome;
}

// Apply is called for a cancelled or failed job too, with false, and each kind of job decides what
// is kept then. Call this once, after Run: several jobs move their results out of themselves here.
// The cancelled flag is set after Apply, because Apply returns a fresh outcome.
TOutcome TJob::Finish(std::exception_ptr& error) {
    TOutcome outcome = Apply(completed_);
    outcome.cancelled = cancelled_;
    error = error_;
    return outcome;
}

// Fills a list of its own, which replaces the session's list only when the scan completes. The old
// list is shared, not changed, so a job that still holds it keeps reading the same files.
class TScanJob : public TJob {
public:
    TScanJob(TSession& session, std::string folder)
        : TJob(session, TKind::Scan),
          folder_(std::move(folder)),
          list_(std::make_shared<TFoundFiles>(LabelCollator::Instance())) {}

private:
    void Work(TWork& work) override { ScanLabelFiles(folder_, *list_, &work); }

    TOutcome Apply(bool completed) override {
        TShown& shown = session_.shown_;
        if (!completed) {
            // The list and the read directory stay as they were before the scan.
            shown.statusLine = shown.scanReport = "Scan cancelled";
            return {};
        }
        // The folder is kept as it was given; only the text shown gets the trailing delimiter.
        session_.leesDir_ = folder_;
        shown.chosenReadDirectory = IncludeTrailingDelimiter(folder_);
        session_.found_ = list_;
        shown.statusLine = shown.scanReport = std::to_string(list_->Count()) + " label files found";
        return {};
    }

    const std::string folder_;
    const std::shared_ptr<TFoundFiles> list_;
};

// One search, for the search word or for the session's target. Word, target, file list and choices
// are taken when the job is made, so a later change of them in the session does not reach a search
// already under way. Rows, log and counts gather in the job, and Apply hands them over even after
// a stop, so that the rows found so far can be seen.
class TSearchJob : public TJob {
public:
    TSearchJob(TSession& session, TRowSink* sink)
        : TJob(session, TKind::Search),
          zoekwoord_(session.zoekwoord_),
          files_(session.found_),
          skipUnreadable_(session.skipUnreadable_),
          target_(session.target_),
          collator_(target_ ? LabelCollator::Instance().Clone() : nullptr),
          sink_(sink) {
        // Without a read folder there is no place to look for an index, so index_ stays empty and
        // Work passes a null pointer on.
        if (session.useIndex_ && !session.leesDir_.empty()) {
            index_.emplace();
            index_->readFolder = session.leesDir_;
            index_->indexFile = IndexFileOf(session.leesDir_);
            // Points at a member of this job, which must therefore not be copied or moved; the
            // session hands jobs out by unique_ptr, which leaves the object in place.
            index_->use = &indexUse_;
        }
    }

private:
    void Work(TWork& work) override {
        // The choice to skip travels as a pointer: a list to note skipped files in, or null when
        // an unreadable file is not to be skipped.
        std::vector<TSkippedFile>* skipped = skipUnreadable_ ? &state_.skipped : nullptr;
        const TIndexPlace* index = index_ ? &*index_ : nullptr;
        // No target means a search for the single label in zoekwoord_. In that case no collator
        // was cloned either, so collator_ is null and must not be used on this path.
        if (!target_) {
            counts_ = SearchLabel(zoekwoord_, files_, state_.results, &state_.log,
                                  state_.mijnLabels, &work, skipped, sink_, index);
            return;
        }
        // A matcher of this thread's own, with the collator taken for it.
        std::unique_ptr<TLabelMatcher> matcher;
        TPatternError error;
        // The target is shared with the session, so it is only read here, for its kind and its
        // labels or pattern. The matcher that does the comparing is built anew from these.
        switch (target_->Kind()) {
            case TLabelMatcher::TKind::kLabels:
                matcher = TLabelMatcher::ForLabels(target_->Labels(), *collator_);
                break;
            case TLabelMatcher::TKind::kGlob:
                matcher = TLabelMatcher::ForGlob(target_->Pattern(), *collator_);
                break;
            case TLabelMatcher::TKind::kRegex:
                matcher = TLabelMatcher::ForRegex(target_->Pattern(), error);
                // ForRegex answers a pattern it cannot take with null and a message. Throwing here
                // lets Run store it as the job's error, like a failure met in the search itself.
                if (!matcher) throw Error(error.message);
                break;
        }
        counts_ = SearchLabels(*matcher, files_, state_.results, &state_.log, state_.mijnLabels,
                               &work, skipped, sink_, index);
    }

    // The order matters: rows are counted and log lines read while state_ still holds them, before
    // both go to the session.
    TOutcome Apply(bool completed) override {
        TShown& shown = session_.shown_;
        // A search that stopped part-way shows the counts of the rows it kept, and those rows
        // cannot be saved as if they were complete.
        if (!completed) counts_ = CountRows(state_.results);
        shown.filesFound = FilesFoundText(counts_.files);
        shown.itemsFound = ItemsFoundText(counts_.hits);
        // A search that ended in an error is not completed either, but it gets no "stopped after"
        // text; its counts stand as counted from the rows kept.
        if (Cancelled()) {
            // The log holds a line per file searched, and one more per file skipped.
            const std::size_t searched = state_.log.Count() - state_.skipped.size();
            // With 12 log lines and 2 files skipped, this reads "after 10 of" the number of files.
            // The figure had to be taken before this line is added, since the line would otherwise
            // count as one more file searched.
            state_.log.Add("Search cancelled after " + std::to_string(searched) + " of " +
                           std::to_string(files_->Count()) + " files");
            shown.filesFound = StoppedAfter(shown.filesFound, searched, files_->Count());
            shown.itemsFound = StoppedAfter(shown.itemsFound, searched, files_->Count());
        }
        session_.results_ = std::move(state_.results);
        // Must follow the move of the results, because the view is reset to the row count of the
        // new grid.
        session_.ResetHits();
        session_.log_.AddFrom(state_.log);
        session_.indexUse_ = indexUse_;
        // A search that made no new list of labels leaves the session's earlier one in place.
        if (state_.mijnLabels) session_.mijnLabels_ = std::move(state_.mijnLabels);
        // A complete search without a single file found has nothing to save either.
        shown.canSaveResults = completed && counts_.files > 0;
        TOutcome outcome;
        outcome.skipped = std::move(state_.skipped);
        if (completed) outcome.tab = TTab::FilesMetLabel;
        return outcome;
    }

    const std::string zoekwoord_;
    const std::shared_ptr<const TFoundFiles> files_;
    const bool skipUnreadable_;
    const std::shared_ptr<const TLabelMatcher> target_;
    const std::unique_ptr<LabelCollator> collator_;
    TRowSink* const sink_;
    std::optional<TIndexPlace> index_;
    TIndexUse indexUse_;  // how this search used the index
    TSearchState state_;
    TSearchCounts counts_;
};

// Searches for every label of the catalogue in turn. It starts from a copy of the session's search
// state, works on that copy, and gives it back in Apply whether or not the batch came to its end,
// so a stopped batch leaves the state it had reached.
class TBatchJob : public TJob {
public:
    explicit TBatchJob(TSession& session)
        : TJob(session, TKind::Batch), state_(session.CurrentSearchState()) {
        const TStringGrid& catalogue = session.catalogue_;
        input_.labels.reserve(catalogue.RowCount());
        // Reads the catalogue grid itself and not catalogueRows_, so a pattern that narrows the
        // rows shown does not narrow the batch.
        for (std::size_t r = 0; r < catalogue.RowCount(); ++r) {
            input_.labels.push_back(catalogue.Cell(3, r));
        }
        input_.files = session.found_;
        input_.schrijfDir = session.schrijfDir_;
        // Fixed when the job is made: a batch that runs past midnight keeps the date it started
        // on.
        input_.datum = TodayShortDate();
        input_.skipUnreadable = session.skipUnreadable_;
        if (session.useIndex_ && !session.leesDir_.empty()) {
            input_.index.emplace();
            input_.index->readFolder = session.leesDir_;
            input_.index->indexFile = IndexFileOf(session.leesDir_);
            input_.index->use = &indexUse_;
        }
    }

private:
    void Work(TWork& work) override { SearchAllLabels(input_, state_, &work); }

    TOutcome Apply(bool) override {
        // Takes the results, log and label list out of state_, but leaves skipped, notice and
        // written alone, so these can still be moved into the outcome below.
        session_.TakeSearchState(state_);
        session_.indexUse_ = indexUse_;
        TOutcome outcome;
        outcome.skipped = std::move(state_.skipped);
        outcome.notice = std::move(state_.notice);
        outcome.written = std::move(state_.written);
        return outcome;
    }

    TBatchInput input_;
    TIndexUse indexUse_;  // how this batch used the index
    TSearchState state_;
};

// "Save overview": the table and its matrix, both whole or neither.
class TSaveOverviewJob : public TJob {
public:
    TSaveOverviewJob(TSession& session, std::string path)
        : TJob(session, TKind::Save),
          overview_(session.overview_),
          files_(session.overviewFiles_),
          path_(std::move(path)),
          matrixPath_(MatrixPathFor(path_)) {}

private:
    void Work(TWork&) override {
        // Checked before the try block, so a request without an overview raises its error but adds
        // no "Not saved" line to the log. It also comes before files_ is used.
        if (!overview_) throw Error("There is no overview to save: read the files first");
        try {
            SaveOverview(path_, matrixPath_, *overview_, files_->Items());
        } catch (...) {
            // Noted in the job's own log and thrown on. Apply adds that log to the session's after
            // a failure as well, so the line is not lost with the error.
            log_.Add("Not saved: " + path_);
            throw;
        }
        log_.Add("Saved: " + path_);
        log_.Add("Saved: " + matrixPath_);
    }

    TOutcome Apply(bool completed) override {
        session_.log_.AddFrom(log_);
        TOutcome outcome;
        if (completed) outcome.notice = "Saved the overview and its matrix: " + matrixPath_;
        return outcome;
    }

    const std::shared_ptr<const TOverview> overview_;
    const std::shared_ptr<const TFoundFiles> files_;
    const std::string path_;
    // Must stay declared after path_: members are initialised in the order of declaration, and
    // this one is worked out from path_, the constructor's parameter having been moved from by
    // then.
    const std::string matrixPath_;
    TLines log_;
};

// The rows of a grid in an order of their own, as an export reads them.
class TIndexedRows : public TResultRows {
public:
    // Keeps references, not copies, so the grid and the row list must outlive this object.
    // TSaveJob makes it as a temporary that lives for the one call that writes the rows, over
    // members that live longer.
    TIndexedRows(const TResultsGrid& grid, const std::vector<std::uint32_t>& rows)
        : grid_(grid), rows_(rows) {}
    std::size_t RowCount() const override { return rows_.size(); }
    std::string_view Cell(std::size_t col, std::size_t row) const override {
        // Goes from the position in the list to the row of the grid. With rows_ holding 5 and 2,
        // position 0 reads grid row 5 and position 1 grid row 2. `row` must be below RowCount(),
        // as it is not checked here.
        return grid_.Cell(col, rows_[row]);
    }

private:
    const TResultsGrid& grid_;
    const std::vector<std::uint32_t>& rows_;
};

// "Save results", or with `shownOnly` "Save shown rows": then the rows shown when it was asked
// for, copied, so that a sort or filter taken meanwhile changes nothing of what is written.
class TSaveJob : public TJob {
public:
    TSaveJob(TSession& session, std::string path, bool shownOnly)
        : TJob(session, TKind::Save),
          results_(session.results_),
          fnSave_(std::move(path)),
          fnExcel_(session.fnExcel_),
          zoekwoord_(session.zoekwoord_),
          datum_(TodayShortDate()),
          shownOnly_(shownOnly) {
        // A save of the whole grid leaves rows_ empty and reads results_ directly.
        if (!shownOnly_) return;
        const THitsView& hits = session.hits_;
        rows_.reserve(hits.ShownCount());
        for (std::size_t at = 0; at < hits.ShownCount(); ++at) rows_.push_back(hits.ShownRow(at));
    }

private:
    void Work(TWork&) override {
        try {
            if (shownOnly_) {
                gleanor::SaveResults(fnSave_, zoekwoord_, TIndexedRows(results_, rows_), datum_,
                                     fnExcel_, log_);
            } else {
                gleanor::SaveResults(fnSave_, zoekwoord_, results_, datum_, fnExcel_, log_);
            }
        } catch (...) {
            log_.Add("Not saved: " + fnSave_);
            throw;
        }
        log_.Add(shownOnly_ ? "Saved " + std::to_string(rows_.size()) + " shown rows: " + fnSave_
                            : "Saved: " + fnSave_);
    }

    // Ignores whether the save succeeded: the file names stay the session's current ones after a
    // failure too, and the log tells which of the two it was.
    TOutcome Apply(bool) override {
        session_.fnSave_ = fnSave_;
        session_.fnExcel_ = fnExcel_;
        session_.log_.AddFrom(log_);
        return {};
    }

    // The session's grid, which nothing changes while the job is out (see TJob).
    const TResultsGrid& results_;
    const std::string fnSave_;
    std::string fnExcel_;
    const std::string zoekwoord_;
    const std::string datum_;
    const bool shownOnly_;
    std::vector<std::uint32_t> rows_;  // with shownOnly_
    TLines log_;
};

// A header click: the order of the rows, worked out on a worker with a collator of its own.
class TSortJob : public TJob {
public:
    TSortJob(TSession& session, TSortRequest request)
        : TJob(session, TKind::Arrange),
          results_(session.results_),
          request_(request),
          collator_(LabelCollator::Instance().Clone()) {}

private:
    void Work(TWork& work) override {
        // A stop makes SortedRows raise TCancelled, which Run notes. order_ is then still empty,
        // and Apply does not look at it unless the job completed.
        order_ = SortedRows(results_, request_.sort, *collator_, TStopRequest(&work.CancelFlag()));
    }

    TOutcome Apply(bool completed) override {
        // A late order, of a click that a later one replaced, is dropped here.
        if (completed && session_.hits_.ApplySort(request_, std::move(order_))) {
            // Rises only when the order was taken, so a dropped one does not count as a change of
            // the rows shown.
            ++session_.hitsChanges_;
        }
        return {};
    }

    const TResultsGrid& results_;
    const TSortRequest request_;
    const std::unique_ptr<LabelCollator> collator_;
    std::vector<std::uint32_t> order_;
};

// A change of the filter field: the rows it keeps, worked out on a worker.
class TFilterJob : public TJob {
public:
    TFilterJob(TSession& session, TFilterRequest request)
        : TJob(session, TKind::Arrange), results_(session.results_), request_(std::move(request)) {}

private:
    void Work(TWork& work) override {
        // With no filter, or one that keeps everything, the rows need not be read at all: outcome_
        // keeps its initial value and Apply hands that over.
        if (request_.filter && !request_.filter->KeepsAll()) {
            outcome_ = FilterRows(results_, *request_.filter, TStopRequest(&work.CancelFlag()));
        }
    }

    TOutcome Apply(bool completed) override {
        if (!completed) return {};
        if (!outcome_.error.empty()) {
            // The rows shown stay; the field says why the filter was not taken.
            if (session_.hits_.Filter() == request_.filter) {
                // Set only while this request's filter is still the one in force. If the user has
                // typed on since, the error belongs to a text that is no longer in the field.
                session_.shown_.filterMessage = outcome_.error;
            }
            return {};
        }
        if (session_.hits_.ApplyFilter(request_, std::move(outcome_.kept))) {
            ++session_.hitsChanges_;
        }
        return {};
    }

    const TResultsGrid& results_;
    const TFilterRequest request_;
    TFilterOutcome outcome_;
};

// ---------------------------------------------------------------------------------------------
// Session

TSession::TSession()
    : found_(std::make_shared<TFoundFiles>(LabelCollator::Instance())),
      catalogue_(CatalogueGridHeaders(), kGridRows),
      results_(kGridRows),
      hits_(kGridRows) {}

TSession::~TSession() = default;

// Failures come out in two ways. Trouble with the settings is thrown, for there is nothing to run
// on without them; trouble with the catalogue is returned as a value, null when there is none, and
// the session is usable regardless. The settings have to be read first because they name the
// catalogue file.
std::exception_ptr TSession::Start(const TStartOptions& options) {
    SetProgramFormats();
    SetSettingsLocation(settings_, options.settingsFile);
    // Whatever stops the start-up here concerns the settings file, unless it names the folder.
    NamingFile(settings_.settingsPath, [&] { LoadOrCreateSettings(options); });
    if (!options.loadCatalogue) return nullptr;
    try {
        LoadCatalogueAtStartUp();
    } catch (...) {
        // The program starts without a catalogue; the error is the user's to read.
        deLabels_.reset();
        // Going down to 0 first drops every row a partly filled grid may hold; setting the size to
        // kGridRows straight away could leave old rows among them.
        catalogue_.SetRowCount(0);
        catalogue_.SetRowCount(kGridRows);
        return std::current_exception();
    }
    return nullptr;
}

// Reads the settings file or, where there is none, builds a document with defaults in memory. That
// document is written to disk only with createSettings. Either way the session's fields are then
// read from the document, so defaults take the same path as values from a file.
void TSession::LoadOrCreateSettings(const TStartOptions& options) {
    TSettingsStore& s = settings_;
    if (options.settingsMustExist && !FileExists(s.settingsPath)) {
        throw Error(DirectoryExists(s.settingsPath) ? "The settings file named is a folder"
                                                    : "No such settings file");
    }
    if (FileExists(s.settingsPath)) {
        s.settingsDoc = LoadSettings(s.settingsPath);
        shown_.settingsFileReport = "Settingfile " + s.settingsPath + " succesful read";
    } else {
        s.settingsDoc = NewSettings();
        s.settingsDoc->SetTitel("Gleanor");
        s.settingsDoc->SetAuteur("Quillmoor");
        s.settingsDoc->SetBeschrijving(kDefaultDescription);
        s.settingsDoc->SetLeesdir(s.settingsDir);
        const auto files = s.settingsDoc->Files();
        files->SetAttribute("use", false);
        files->SetFn_results("");
        files->SetFn_availablelabels("");
        if (options.createSettings) {
            // A new account may not have its configuration folder yet, so the missing parents
            // are made too. Where that fails, the folder is named, not the file it would hold.
            std::error_code made;
            if (!DirectoryExists(s.settingsDir)) {
                std::filesystem::create_directories(ToFsPath(s.settingsDir), made);
            }
            // Judged by whether the folder is there, not by the error code, which only supplies
            // the reason for the message. A folder that another program made in the meantime is
            // thus no failure.
            if (!DirectoryExists(s.settingsDir)) {
                FileCreateError error("The settings folder cannot be made: " + made.message());
                error.SetFile(s.settingsDir);
                throw error;
            }
            // Asked before the save, so that the error can name the folder instead of the settings
            // file that could not be written in it.
            if (::access(s.settingsDir.c_str(), W_OK) != 0) {
                FileCreateError error("The settings folder is not writable: " +
                                      std::string(std::strerror(errno)));
                error.SetFile(s.settingsDir);
                throw error;
            }
            s.settingsDoc->OwnerDocument()->SaveToFile(s.settingsPath);
            shown_.settingsFileReport = "Settingfile " + s.settingsPath + " succesful created";
        }
    }
    ReadSettings();
    ShowSettings();
}

void TSession::ReadSettings() {
    TSettingsStore& s = settings_;
    s.progTitle = s.settingsDoc->Titel();
    s.settingsDoc->Auteur();
    s.progDescription = s.settingsDoc->Beschrijving();
    leesDir_ = IncludeTrailingDelimiter(s.settingsDoc->Leesdir());
    schrijfDir_ = IncludeTrailingDelimiter(s.settingsDoc->Schrijfdir());
    const auto files = s.settingsDoc->Files();
    VariantToBoolean(files->GetAttribute("use"));  // only checked: nothing depends on it
    s.fnResults = files->Fn_results();
    s.fnAvailableLabels = files->Fn_availablelabels();
    skipUnreadable_ = ReadUnreadableChoice(s.settingsDoc->Onleesbaar());
    useIndex_ = ReadIndexChoice(s.settingsDoc->Labelindex());
    shown_.openDialogFolder = leesDir_;
}

// Copies the settings in force to the texts on display. Folders chosen but not saved are
// overwritten, so this follows a read of the settings and not a mere choice.
void TSession::ShowSettings() {
    shown_.title = settings_.progTitle;
    shown_.description = settings_.progDescription;
    // Goes up even if all texts are the same as before, so that a reader who compares the number
    // can tell the settings were shown again.
    ++shown_.settingsShown;
    shown_.chosenReadDirectory = leesDir_;
    shown_.chosenWriteDirectory = schrijfDir_;
    shown_.chosenCatalogueFile = settings_.fnAvailableLabels;
    shown_.readDirectory = leesDir_;
    shown_.writeDirectory = schrijfDir_;
    shown_.statusLine = settings_.fnAvailableLabels;
}

// A catalogue file that does not exist is no error at start-up: the session simply begins without
// a catalogue.
void TSession::LoadCatalogueAtStartUp() {
    if (!FileExists(settings_.fnAvailableLabels)) return;
    LoadCatalogue(settings_.fnAvailableLabels);
    shown_.chosenCatalogueFile = settings_.fnAvailableLabels;
}

// The catalogue's filter holds row numbers of the grid, so it is worked out again whether the load
// succeeds or fails, since a failure may come after the grid was changed. The error is caught by
// reference and thrown on with a bare throw, which keeps its own type along with the file name
// added here.
void TSession::LoadCatalogue(const std::string& path) {
    try {
        deLabels_ = xml::de_labels::LoadLabels(path);
        gleanor::FillAvailableLabels(*deLabels_, catalogue_);
    } catch (Error& e) {
        RefilterCatalogue();
        e.SetFile(path);
        throw;
    }
    RefilterCatalogue();
}

// Matches the pattern in force against the grid's present rows. The matcher needs no test for
// null: SetCataloguePattern stores only a pattern that has already made one.
void TSession::RefilterCatalogue() {
    if (!catalogueFiltered_) return;
    TPatternError error;
    const std::unique_ptr<TLabelMatcher> matcher =
        catalogueRegex_ ? TLabelMatcher::ForRegex(cataloguePattern_, error)
                        : TLabelMatcher::ForGlob(cataloguePattern_, LabelCollator::Instance());
    catalogueRows_ = MatchingCatalogueRows(catalogue_, *matcher);
    ++catalogueChanges_;
}

// Without a folder leesDir_ becomes empty, which also keeps later searches from using an index,
// but the folder last shown stays. SaveSettings writes the shown one, so a cancelled choice does
// not erase the saved folder.
void TSession::ChooseReadDirectory(const std::optional<std::string>& folder) {
    leesDir_ = folder.value_or(std::string());
    if (folder) shown_.chosenReadDirectory = IncludeTrailingDelimiter(leesDir_);
}

void TSession::ChooseWriteDirectory(const std::optional<std::string>& folder) {
    schrijfDir_ = folder.value_or(std::string());
    if (folder) shown_.chosenWriteDirectory = IncludeTrailingDelimiter(schrijfDir_);
}

void TSession::ChooseCatalogueFile(const std::optional<std::string>& path) {
    if (!path) return;
    settings_.fnAvailableLabels = *path;
    shown_.chosenCatalogueFile = *path;
}

void TSession::SaveSettings(const std::string& titel, const std::string& description) {
    TSettingsStore& s = settings_;
    s.settingsDoc->SetTitel(titel);
    s.settingsDoc->SetBeschrijving(description);
    s.settingsDoc->SetLeesdir(IncludeTrailingDelimiter(shown_.chosenReadDirectory));
    s.settingsDoc->SetSchrijfdir(IncludeTrailingDelimiter(shown_.chosenWriteDirectory));
    const auto files = s.settingsDoc->Files();
    files->SetFn_results(s.fnResults);
    files->SetFn_availablelabels(s.fnAvailableLabels);
    // The choice is written once it differs from the default, so that a file that never had it
    // stays as the earlier program wrote it.
    if (skipUnreadable_ || s.settingsDoc->Onleesbaar()) {
        // With the choice off, this is reached only if the element exists. That case is needed: a
        // file that says "skip" must be changed to "stop", or the old choice would return at the
        // next read.
        s.settingsDoc->SetOnleesbaar(skipUnreadable_ ? kSkip : kStop);
    }
    if (!useIndex_ || s.settingsDoc->Labelindex()) {
        // The mirror image of the choice above, as the default here is on: "off" is written
        // whenever chosen, "on" only over an element that exists.
        s.settingsDoc->SetLabelindex(useIndex_ ? "on" : "off");
    }
    s.settingsDoc->OwnerDocument()->SaveToFile(s.settingsPath);
    const std::string name = ExtractFileName(s.settingsPath);
    shown_.settingsFileReport =
        "Settingfile " + name +
        (FileExists(s.settingsPath) ? " correctly saved." : " was NOT saved!!");
    // Reading back what was just written brings the session in line with the file: leesDir_
    // becomes the saved folder with its delimiter, even if a cancelled choice had emptied it.
    ReadSettings();
    ShowSettings();
}

// Returns null when no folder was chosen, so callers must test for a job before running it. The
// list of files from an earlier scan is left as it is.
std::unique_ptr<TJob> TSession::Scan(const std::optional<std::string>& folder) {
    if (!folder) {
        leesDir_.clear();
        shown_.statusLine = shown_.scanReport = "No label files looked at";
        return nullptr;
    }
    return std::make_unique<TScanJob>(*this, *folder);
}

TOutcome TSession::OpenCatalogue(const std::string& path) {
    settings_.fnAvailableLabels = path;
    LoadCatalogue(path);
    shown_.chosenCatalogueFile = path;
    return TOutcome{TTab::AvailableLabels, false, {}, {}, {}};
}

namespace {
// What the search box shows of a search for several labels or a pattern: a few lines' worth.
constexpr std::size_t kSearchForCharacters = 60;
}  // namespace

// `row` is a position among the rows shown. With a filter that keeps grid rows 4 and 9, a click on
// row 1 takes the label of grid row 9. A negative row, or one past the filtered rows, gives an
// empty search word.
void TSession::ClickCatalogueRow(int row) {
    std::string name;
    if (row >= 0 &&
        (!catalogueFiltered_ || static_cast<std::size_t>(row) < catalogueRows_.size())) {
        name = catalogue_.Cell(3, catalogueFiltered_ ? catalogueRows_[static_cast<std::size_t>(row)]
                                                     : static_cast<std::size_t>(row));
    }
    // Remembered apart from the search word, so that SetCataloguePattern can go back to it once
    // the pattern is removed.
    clickedLabels_ = {name};
    target_.reset();
    zoekwoord_ = name;
    shown_.searchFor = zoekwoord_;
}

void TSession::SelectCatalogueRows(const std::vector<int>& rows) {
    if (rows.size() == 1) return ClickCatalogueRow(rows.front());
    std::vector<std::string> labels;
    for (const int row : rows) {
        // Positions that point at no row are passed over instead of failing the whole selection.
        // If none is left, TargetLabels gets an empty list and the search word becomes empty.
        if (row < 0 ||
            (catalogueFiltered_ && static_cast<std::size_t>(row) >= catalogueRows_.size())) {
            continue;
        }
        const auto at = static_cast<std::size_t>(row);
        if (!catalogueFiltered_ && at >= catalogue_.RowCount()) continue;
        labels.push_back(catalogue_.Cell(3, catalogueFiltered_ ? catalogueRows_[at] : at));
    }
    clickedLabels_ = labels;
    TargetLabels(labels);
    shown_.searchFor = doAll_ ? "Search all labels" : shown_.searchFor;
}

// Filters the catalogue and makes the pattern the search target as well. A pattern that is not
// accepted changes nothing but the message, so the previous filter and target stay in force. An
// empty text takes the filter away and returns to the labels last clicked.
void TSession::SetCataloguePattern(const std::string& text, bool regex) {
    std::unique_ptr<TLabelMatcher> matcher;
    if (!text.empty()) {
        TPatternError error;
        matcher = regex ? TLabelMatcher::ForRegex(text, error)
                        : TLabelMatcher::ForGlob(text, LabelCollator::Instance());
        if (!matcher) {
            shown_.patternMessage = error.message;
            return;
        }
    }
    shown_.patternMessage.clear();
    ++catalogueChanges_;
    if (!matcher) {
        catalogueFiltered_ = false;
        catalogueRows_.clear();
        TargetLabels(clickedLabels_);
    } else {
        catalogueFiltered_ = true;
        cataloguePattern_ = text;
        catalogueRegex_ = regex;
        catalogueRows_ = MatchingCatalogueRows(catalogue_, *matcher);
        // Comes last, since it gives the matcher away and the line before still needs it.
        TargetMatcher(std::move(matcher));
    }
    if (doAll_) shown_.searchFor = "Search all labels";
}

std::size_t TSession::CatalogueShownCount() const {
    return catalogueFiltered_ ? catalogueRows_.size() : catalogue_.RowCount();
}

// Turns a position among the shown rows into a row of the grid. `at` must be below
// CatalogueShownCount(); it is not checked.
std::size_t TSession::CatalogueShownRow(std::size_t at) const {
    return catalogueFiltered_ ? catalogueRows_[at] : at;
}

void TSession::SetSearchWord(const std::string& label) {
    target_.reset();
    zoekwoord_ = label;
    shown_.searchFor = doAll_ ? "Search all labels" : zoekwoord_;
}

void TSession::SetSearchLabels(const std::vector<std::string>& labels) {
    TargetLabels(labels);
    if (doAll_) shown_.searchFor = "Search all labels";
}

// Throws on a pattern that is not accepted, where SetCataloguePattern leaves a message. The throw
// comes before anything is changed, so the earlier target remains.
void TSession::SetSearchPattern(const std::string& pattern, bool regex) {
    TPatternError error;
    std::unique_ptr<TLabelMatcher> matcher =
        regex ? TLabelMatcher::ForRegex(pattern, error)
              : TLabelMatcher::ForGlob(pattern, LabelCollator::Instance());
    if (!matcher) throw Error(error.message);
    TargetMatcher(std::move(matcher));
    if (doAll_) shown_.searchFor = "Search all labels";
}

// None or one label is a plain search by word, without a matcher; from two labels on a matcher is
// made, which may still turn out to be a single label.
void TSession::TargetLabels(const std::vector<std::string>& labels) {
    if (labels.size() <= 1) {
        target_.reset();
        zoekwoord_ = labels.empty() ? std::string() : labels.front();
        shown_.searchFor = zoekwoord_;
        return;
    }
    TargetMatcher(TLabelMatcher::ForLabels(labels, LabelCollator::Instance()));
}

// Keeps the rule the other methods lean on: target_ is null for a search by word, and otherwise
// zoekwoord_ equals target_->SearchWord(). ProposeResultsName and TakeSearchState compare the two
// to see whether the target still belongs to the search word.
void TSession::TargetMatcher(std::unique_ptr<TLabelMatcher> matcher) {
    // Labels that come down to one (equal but for letter case) are the single search.
    if (const std::string* single = matcher->SingleLabel()) {
        target_.reset();
        zoekwoord_ = *single;
        shown_.searchFor = zoekwoord_;
        return;
    }
    zoekwoord_ = matcher->SearchWord();
    shown_.searchFor = matcher->ShownText(kSearchForCharacters);
    target_ = std::move(matcher);
}

// Changes which search is run and the text shown, but leaves target_ and zoekwoord_ alone, so that
// clearing the tick brings the earlier search back.
void TSession::SetDoAll(bool ticked) {
    doAll_ = ticked;
    shown_.searchFor = ticked    ? "Search all labels"
                       : target_ ? target_->ShownText(kSearchForCharacters)
                                 : zoekwoord_;
}

// The tick for all labels goes before any target. `sink` is passed to a single search only; a
// batch does not use it.
std::unique_ptr<TJob> TSession::Search(TRowSink* sink) {
    if (doAll_) return std::make_unique<TBatchJob>(*this);
    return std::make_unique<TSearchJob>(*this, sink);
}

std::string TSession::ProposeResultsName() {
    // The search the grid holds was for the search word: several labels or a pattern are named
    // by the matcher's rules, made safe as a file name.
    fnSave_ = target_ && zoekwoord_ == target_->SearchWord() ? target_->ProposedResultsName()
                                                             : ProposedResultsName(zoekwoord_);
    return fnSave_;
}

std::unique_ptr<TJob> TSession::SaveResults(const std::string& path) {
    return std::make_unique<TSaveJob>(*this, path, false);
}

// Call this after results_ has been replaced, since it reads the new row count. hitsResets_ rises
// here alone, while hitsChanges_ also rises for a sort or filter, so the two together tell new
// results from the same results arranged anew.
void TSession::ResetHits() {
    hits_.Reset(results_.RowCount());
    shown_.filterMessage.clear();
    ++hitsChanges_;
    ++hitsResets_;
}

std::unique_ptr<TJob> TSession::SortHits(std::size_t column) {
    return std::make_unique<TSortJob>(*this, hits_.ClickHeader(column));
}

// Returns null when the text makes no filter; the message says why and the filter in force stays.
// Otherwise the new filter is registered with hits_ before the job is made, which is what lets the
// job see in Apply whether it has been replaced.
std::unique_ptr<TJob> TSession::FilterHits(const std::string& text, TFilterKind kind) {
    TPatternError error;
    std::shared_ptr<const TResultsFilter> filter = TResultsFilter::Make(text, kind, error);
    if (!filter) {
        shown_.filterMessage = error.message;
        return nullptr;
    }
    shown_.filterMessage.clear();
    return std::make_unique<TFilterJob>(*this, hits_.SetFilter(std::move(filter)));
}

std::unique_ptr<TJob> TSession::SaveShownRows(const std::string& path) {
    return std::make_unique<TSaveJob>(*this, path, true);
}

std::unique_ptr<TJob> TSession::SaveOverview(const std::string& path) {
    return std::make_unique<TSaveOverviewJob>(*this, path);
}

void TSession::ClickOverviewLabel(const std::string& label) {
    TargetLabels({label});
    if (doAll_) shown_.searchFor = "Search all labels";
}

std::vector<TCatalogueLabel> TSession::CatalogueLabels() const {
    std::vector<TCatalogueLabel> labels;
    if (!deLabels_) return labels;  // the grid's empty rows are no catalogue
    labels.reserve(catalogue_.RowCount());
    for (std::size_t row = 0; row < catalogue_.RowCount(); ++row) {
        labels.push_back({catalogue_.Cell(3, row), catalogue_.Cell(1, row)});
    }
    return labels;
}

// Runs the job on the calling thread and throws its error, if any. `job` must not be null, which
// Scan and FilterHits can return.
TOutcome TSession::RunNow(std::unique_ptr<TJob> job, TWork* work) {
    TWork own;
    job->Run(work ? *work : own);
    return job->Finish();
}

// Copies the search's names and texts but not the result rows. A batch tells through
// resultsChanged whether it has rows to give back.
TSearchState TSession::CurrentSearchState() const {
    TSearchState state;
    state.zoekwoord = zoekwoord_;
    state.fnSave = fnSave_;
    state.fnExcel = fnExcel_;
    state.filesFoundText = shown_.filesFound;
    state.itemsFoundText = shown_.itemsFound;
    state.saveEnabled = shown_.canSaveResults;
    return state;
}

void TSession::TakeSearchState(TSearchState& state) {
    zoekwoord_ = state.zoekwoord;
    // The batch leaves its last label as the search word, which is then what the search is for.
    if (target_ && zoekwoord_ != target_->SearchWord()) target_.reset();
    fnSave_ = state.fnSave;
    fnExcel_ = state.fnExcel;
    shown_.filesFound = state.filesFoundText;
    shown_.itemsFound = state.itemsFoundText;
    shown_.canSaveResults = state.saveEnabled;
    // Without this test a batch that produced no new rows would replace the grid on display with
    // its own untouched one, and reset the sort and filter with it.
    if (state.resultsChanged) {
        results_ = std::move(state.results);
        ResetHits();
    }
    // Clearing has to come before adding: the other way round would wipe the batch's own lines
    // too.
    if (state.log.Cleared()) log_.Clear();
    log_.AddFrom(state.log);
    if (state.mijnLabels) mijnLabels_ = std::move(state.mijnLabels);
}

}  // namespace gleanor
