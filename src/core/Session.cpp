#include "core/Session.h"

#include <unistd.h>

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
#include "core/LabelSearch.h"
#include "core/OverviewFiles.h"
#include "core/Paths.h"
#include "core/ResultsExport.h"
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
    const auto is = [&](const char* word) {
        return text->size() == std::strlen(word) &&
               std::equal(text->begin(), text->end(), word, [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == b;
               });
    };
    if (is(kSkip)) return true;
    if (is(kStop)) return false;
    throw ConvertError("Element \"onleesbaar\" must read \"stop\" or \"skip\", not \"" +
                       QuotedValue(*text) + "\"");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Jobs

TJob::TJob(TSession& session, TKind kind)
    : session_(session), kind_(kind), stepHook_(session.stepHook), labelHook_(session.labelHook) {}

void TJob::Run(TWork& work) {
    if (stepHook_ && !work.onStep) work.onStep = stepHook_;
    if (labelHook_ && !work.onLabel) {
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

TOutcome TJob::Finish() {
    std::exception_ptr error;
    TOutcome outcome = Finish(error);
    if (error) std::rethrow_exception(error);
    return outcome;
}

TOutcome TJob::Finish(std::exception_ptr& error) {
    TOutcome outcome = Apply(completed_);
    outcome.cancelled = cancelled_;
    error = error_;
    return outcome;
}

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
        session_.leesDir_ = folder_;
        shown.chosenReadDirectory = IncludeTrailingDelimiter(folder_);
        session_.found_ = list_;
        shown.statusLine = shown.scanReport = std::to_string(list_->Count()) + " label files found";
        return {};
    }

    const std::string folder_;
    const std::shared_ptr<TFoundFiles> list_;
};

class TSearchJob : public TJob {
public:
    explicit TSearchJob(TSession& session)
        : TJob(session, TKind::Search),
          zoekwoord_(session.zoekwoord_),
          files_(session.found_),
          skipUnreadable_(session.skipUnreadable_) {}

private:
    void Work(TWork& work) override {
        counts_ = SearchLabel(zoekwoord_, files_, state_.results, &state_.log, state_.mijnLabels,
                              &work, skipUnreadable_ ? &state_.skipped : nullptr);
    }

    TOutcome Apply(bool completed) override {
        TShown& shown = session_.shown_;
        // A search that stopped part-way shows the counts of the rows it kept, and those rows
        // cannot be saved as if they were complete.
        if (!completed) counts_ = CountRows(state_.results);
        shown.filesFound = FilesFoundText(counts_.files);
        shown.itemsFound = ItemsFoundText(counts_.hits);
        if (Cancelled()) {
            // The log holds a line per file searched, and one more per file skipped.
            const std::size_t searched = state_.log.Count() - state_.skipped.size();
            state_.log.Add("Search cancelled after " + std::to_string(searched) + " of " +
                           std::to_string(files_->Count()) + " files");
            shown.filesFound = StoppedAfter(shown.filesFound, searched, files_->Count());
            shown.itemsFound = StoppedAfter(shown.itemsFound, searched, files_->Count());
        }
        session_.results_ = std::move(state_.results);
        session_.log_.AddFrom(state_.log);
        if (state_.mijnLabels) session_.mijnLabels_ = std::move(state_.mijnLabels);
        shown.canSaveResults = completed && counts_.files > 0;
        TOutcome outcome;
        outcome.skipped = std::move(state_.skipped);
        if (completed) outcome.tab = TTab::FilesMetLabel;
        return outcome;
    }

    const std::string zoekwoord_;
    const std::shared_ptr<const TFoundFiles> files_;
    const bool skipUnreadable_;
    TSearchState state_;
    TSearchCounts counts_;
};

class TBatchJob : public TJob {
public:
    explicit TBatchJob(TSession& session)
        : TJob(session, TKind::Batch), state_(session.CurrentSearchState()) {
        const TStringGrid& catalogue = session.catalogue_;
        input_.labels.reserve(catalogue.RowCount());
        for (std::size_t r = 0; r < catalogue.RowCount(); ++r) {
            input_.labels.push_back(catalogue.Cell(3, r));
        }
        input_.files = session.found_;
        input_.schrijfDir = session.schrijfDir_;
        input_.datum = TodayShortDate();
        input_.skipUnreadable = session.skipUnreadable_;
    }

private:
    void Work(TWork& work) override { SearchAllLabels(input_, state_, &work); }

    TOutcome Apply(bool) override {
        session_.TakeSearchState(state_);
        TOutcome outcome;
        outcome.skipped = std::move(state_.skipped);
        outcome.notice = std::move(state_.notice);
        outcome.written = std::move(state_.written);
        return outcome;
    }

    TBatchInput input_;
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
        if (!overview_) throw Error("There is no overview to save: read the files first");
        try {
            SaveOverview(path_, matrixPath_, *overview_, files_->Items());
        } catch (...) {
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
    const std::string matrixPath_;
    TLines log_;
};

class TSaveJob : public TJob {
public:
    TSaveJob(TSession& session, std::string path)
        : TJob(session, TKind::Save),
          results_(session.results_),
          fnSave_(std::move(path)),
          fnExcel_(session.fnExcel_),
          zoekwoord_(session.zoekwoord_),
          datum_(TodayShortDate()) {}

private:
    void Work(TWork&) override {
        try {
            gleanor::SaveResults(fnSave_, zoekwoord_, results_, datum_, fnExcel_, log_);
        } catch (...) {
            log_.Add("Not saved: " + fnSave_);
            throw;
        }
        log_.Add("Saved: " + fnSave_);
    }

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
    TLines log_;
};

// ---------------------------------------------------------------------------------------------
// Session

TSession::TSession()
    : found_(std::make_shared<TFoundFiles>(LabelCollator::Instance())),
      catalogue_(CatalogueGridHeaders(), kGridRows),
      results_(kGridRows) {}

TSession::~TSession() = default;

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
        catalogue_.SetRowCount(0);
        catalogue_.SetRowCount(kGridRows);
        return std::current_exception();
    }
    return nullptr;
}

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
            if (!DirectoryExists(s.settingsDir)) {
                FileCreateError error("The settings folder cannot be made: " + made.message());
                error.SetFile(s.settingsDir);
                throw error;
            }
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
    shown_.openDialogFolder = leesDir_;
}

void TSession::ShowSettings() {
    shown_.title = settings_.progTitle;
    shown_.description = settings_.progDescription;
    ++shown_.settingsShown;
    shown_.chosenReadDirectory = leesDir_;
    shown_.chosenWriteDirectory = schrijfDir_;
    shown_.chosenCatalogueFile = settings_.fnAvailableLabels;
    shown_.readDirectory = leesDir_;
    shown_.writeDirectory = schrijfDir_;
    shown_.statusLine = settings_.fnAvailableLabels;
}

void TSession::LoadCatalogueAtStartUp() {
    if (!FileExists(settings_.fnAvailableLabels)) return;
    LoadCatalogue(settings_.fnAvailableLabels);
    shown_.chosenCatalogueFile = settings_.fnAvailableLabels;
}

void TSession::LoadCatalogue(const std::string& path) {
    try {
        deLabels_ = xml::de_labels::LoadLabels(path);
        gleanor::FillAvailableLabels(*deLabels_, catalogue_);
    } catch (Error& e) {
        e.SetFile(path);
        throw;
    }
}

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
        s.settingsDoc->SetOnleesbaar(skipUnreadable_ ? kSkip : kStop);
    }
    s.settingsDoc->OwnerDocument()->SaveToFile(s.settingsPath);
    const std::string name = ExtractFileName(s.settingsPath);
    shown_.settingsFileReport =
        "Settingfile " + name +
        (FileExists(s.settingsPath) ? " correctly saved." : " was NOT saved!!");
    ReadSettings();
    ShowSettings();
}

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

void TSession::ClickCatalogueRow(int row) {
    zoekwoord_ = row < 0 ? std::string() : catalogue_.Cell(3, static_cast<std::size_t>(row));
    shown_.searchFor = zoekwoord_;
}

void TSession::SetSearchWord(const std::string& label) {
    zoekwoord_ = label;
    shown_.searchFor = doAll_ ? "Search all labels" : zoekwoord_;
}

void TSession::SetDoAll(bool ticked) {
    doAll_ = ticked;
    shown_.searchFor = ticked ? "Search all labels" : zoekwoord_;
}

std::unique_ptr<TJob> TSession::Search() {
    if (doAll_) return std::make_unique<TBatchJob>(*this);
    return std::make_unique<TSearchJob>(*this);
}

std::string TSession::ProposeResultsName() {
    fnSave_ = ProposedResultsName(zoekwoord_);
    return fnSave_;
}

std::unique_ptr<TJob> TSession::SaveResults(const std::string& path) {
    return std::make_unique<TSaveJob>(*this, path);
}

std::unique_ptr<TJob> TSession::SaveOverview(const std::string& path) {
    return std::make_unique<TSaveOverviewJob>(*this, path);
}

void TSession::ClickOverviewLabel(const std::string& label) {
    zoekwoord_ = label;
    shown_.searchFor = zoekwoord_;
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

TOutcome TSession::RunNow(std::unique_ptr<TJob> job, TWork* work) {
    TWork own;
    job->Run(work ? *work : own);
    return job->Finish();
}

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
    fnSave_ = state.fnSave;
    fnExcel_ = state.fnExcel;
    shown_.filesFound = state.filesFoundText;
    shown_.itemsFound = state.itemsFoundText;
    shown_.canSaveResults = state.saveEnabled;
    if (state.resultsChanged) results_ = std::move(state.results);
    if (state.log.Cleared()) log_.Clear();
    log_.AddFrom(state.log);
    if (state.mijnLabels) mijnLabels_ = std::move(state.mijnLabels);
}

}  // namespace gleanor
