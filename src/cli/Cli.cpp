#include "cli/Cli.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>

#include "cli/Options.h"
#include "cli/ProgressLine.h"
#include "cli/SearchOutput.h"
#include "cli/StopSignals.h"
#include "core/BatchSearch.h"
#include "core/CheckReport.h"
#include "core/ErrorBoxText.h"
#include "core/LabelIndex.h"
#include "core/LabelSearch.h"
#include "core/OverviewFiles.h"
#include "core/Paths.h"
#include "core/ResultsExport.h"
#include "core/Session.h"
#include "documents/Errors.h"

namespace gleanor::cli {

namespace {

// Standard output took not all that was written to it (a full disk, for instance): the list the
// user asked for is lost, which must not pass as success.
struct TOutputError {
    int error;  // the system's reason
};

// ---------------------------------------------------------------------------------------------
// Commands

class TRun {
public:
    TRun(const TArguments& args, TCliIo& io) : args_(args), io_(io) {
        if (io.stepHook || io.pointHook) {
            work_.onStep = [this](std::size_t index, const TWork& work) {
                if (io_.stepHook) io_.stepHook(index, work);
                if (io_.pointHook) io_.pointHook(job_ + " " + std::to_string(index));
            };
        }
        if (io.labelHook || io.pointHook) {
            work_.onLabel = [this](std::size_t label) {
                if (io_.labelHook) io_.labelHook(label);
                if (io_.pointHook) io_.pointHook("label " + std::to_string(label));
            };
        }
    }

    int Execute() {
        TStopSignals stopSignals(work_);
        TProgressLine progress(io_.err, work_, io_.errIsTerminal && !args_.quiet, io_.errColumns);
        progress_ = &progress;
        const int status = Command();
        // A stop that came after the last point that looked for one is still a stop.
        return TStopSignals::Stopped() ? TStopSignals::Status() : status;
    }

private:
    int Command() {
        if (args_.command == "scan") return Scan();
        StartSession();
        if (args_.command == "search") return Search();
        if (args_.command == "index") return DropIndexOf();
        if (args_.command == "overview") return Overview();
        if (args_.command == "check") return Check();
        return Batch();
    }

    std::string Option(const char* name, const std::string& fallback) const {
        const auto found = args_.options.find(name);
        return found == args_.options.end() ? fallback : found->second;
    }

    void StartSession() {
        TStartOptions options;
        options.settingsFile = Option("--settings", "");
        options.settingsMustExist = !options.settingsFile.empty();
        options.createSettings = false;  // the command line never writes the settings
        options.loadCatalogue = false;
        session_.Start(options);
        // Only the option decides: a script behaves the same whatever the window's setting.
        session_.SetSkipUnreadable(args_.skipUnreadable);
        session_.SetUseIndex(!args_.noIndex);
    }

    // Removes the label index of the read folder; there being none is no failure.
    int DropIndexOf() {
        DropIndex(Folder("--read", session_.LeesDir(), "read directory"));
        return kOk;
    }

    // A point between the jobs of a run, where a test may hold it; true when a stop signal came
    // (there or before), so that the run ends without going on.
    bool StoppedAt(const char* point) {
        if (io_.pointHook) io_.pointHook(point);
        return TStopSignals::Stopped();
    }

    // Runs a job of the session; false when a stop signal came. The files it skipped are kept
    // for the report at the end. A job that cannot stop part-way (a save) ends whole.
    bool Run(std::unique_ptr<TJob> job) {
        if (!job) return !TStopSignals::Stopped();
        progress_->SetKind(job->Kind());
        job_ = JobName(job->Kind());
        job->Run(work_);
        std::exception_ptr error;
        TOutcome outcome = job->Finish(error);
        for (TSkippedFile& file : outcome.skipped) skipped_.push_back(std::move(file));
        written_ = std::move(outcome.written);
        if (error) std::rethrow_exception(error);
        return !outcome.cancelled && !TStopSignals::Stopped();
    }

    // Done: 0, or 4 with the files skipped listed on standard error.
    int Done() {
        if (skipped_.empty()) return kOk;
        io_.err << "gleanor-cli: " << SkippedReport(skipped_) << '\n';
        return kSkipped;
    }

    // Raises TOutputError when standard output failed to take what was written so far. The
    // system's reason is read at once, before anything else can change it.
    void CheckOutput() {
        if (io_.out) return;
        const int error = errno;
        throw TOutputError{error ? error : EIO};
    }

    // Where a folder or file that the user did not give comes from, for a message: the settings
    // file, or the defaults when there is none.
    std::string FromTheSettings(const char* what) const {
        const std::string& file = session_.Settings().settingsPath;
        return FileExists(file)
                   ? std::string("the ") + what + " of " + file
                   : std::string("the default ") + what + " (there is no " + file + ")";
    }

    // The folder `option` gives, or the one the settings give (`what` they call it). A folder
    // that is not there is named, with where it came from when the user did not give it.
    std::string Folder(const char* option, const std::string& fromSettings, const char* what) {
        const bool given = args_.options.count(option) > 0;
        const std::string folder = given ? args_.options.at(option) : fromSettings;
        if (DirectoryExists(folder)) return folder;
        Error error(given
                        ? std::string("No such folder")
                        : "No such folder: " + FromTheSettings(what) + "; give " + option + " DIR");
        error.SetFile(folder);
        throw error;
    }

    // Lists the labelled files below `folder`; false when a stop signal came.
    bool ScanFolder(std::string folder) {
        if (!DirectoryExists(folder)) {
            Error error("No such folder");
            error.SetFile(folder);
            throw error;
        }
        // The folder as a user types it; the window shows what its folder dialog returns.
        while (folder.size() > 1 && EndsWithDelimiter(folder)) folder.pop_back();
        return Run(session_.Scan(folder));
    }

    int Scan() {
        if (!ScanFolder(args_.operands.front()) || StoppedAt("output")) {
            return TStopSignals::Status();
        }
        for (const std::string& path : session_.Found()->Items()) {
            if (TStopSignals::Stopped()) return Stop();
            io_.out << path << (args_.null ? '\0' : '\n');
            CheckOutput();
        }
        io_.out.flush();
        CheckOutput();
        return kOk;
    }

    int Search() {
        // A bad regular expression is told before any folder is read.
        if (args_.options.count("--glob")) {
            session_.SetSearchPattern(args_.options.at("--glob"), false);
        } else if (args_.options.count("--regex")) {
            session_.SetSearchPattern(args_.options.at("--regex"), true);
        } else if (args_.labels.size() > 1) {
            session_.SetSearchLabels(args_.labels);
        } else {
            session_.SetSearchWord(args_.options.at("--label"));
        }
        if (!ScanFolder(Folder("--read", session_.LeesDir(), "read directory"))) {
            return TStopSignals::Status();
        }
        const auto save = args_.options.find("--save");
        if (save == args_.options.end()) return SearchToOutput();
        if (!Run(session_.Search())) return TStopSignals::Status();
        // A stop before the save keeps the files that are there; a save begun is finished,
        // whole, and the stop then said in the status.
        if (StoppedAt("save")) return TStopSignals::Status();
        session_.ProposeResultsName();
        if (!Run(session_.SaveResults(save->second)) || StoppedAt("saved")) {
            return TStopSignals::Status();
        }
        return Done();
    }

    // The hits written out as the files are read, so that memory stays that of a file however
    // many hits there are: the header, then the lines of each file once it is searched whole.
    // A stop or an error ends the output after the lines of the files before it.
    int SearchToOutput() {
        if (StoppedAt("output")) return TStopSignals::Status();
        TSearchOutput output(io_.out, [this] { CheckOutput(); });
        output.Header();
        bool completed = false;
        try {
            completed = Run(session_.Search(&output));
        } catch (const TOutputError&) {
            throw;
        } catch (...) {
            // What the files before the error gave is passed on; the error is the one to report.
            try {
                output.Flush();
            } catch (const TOutputError&) {
            }
            throw;
        }
        output.Flush();
        return completed ? Done() : TStopSignals::Status();
    }

    int Batch() {
        if (!ScanFolder(Folder("--read", session_.LeesDir(), "read directory"))) {
            return TStopSignals::Status();
        }
        const std::string catalogue = Option("--catalogue", session_.Settings().fnAvailableLabels);
        if (catalogue.empty()) {
            throw Error("No label catalogue chosen: give one with --catalogue FILE");
        }
        if (!args_.options.count("--catalogue") && !FileExists(catalogue)) {
            Error error("No such file: " + FromTheSettings("label catalogue") +
                        "; give --catalogue FILE");
            error.SetFile(catalogue);
            throw error;
        }
        session_.OpenCatalogue(catalogue);
        const std::string write = Folder("--write", session_.SchrijfDir(), "write directory");
        if (IsFileSystemRoot(write)) {
            throw UnsafePathError(
                args_.options.count("--write")
                    ? std::string("Give another --write DIR: the results of all labels are not "
                                  "written into the file system's root")
                    : "Give --write DIR: " + FromTheSettings("write directory") +
                          " is the file system's root, where the results of all labels are "
                          "not written");
        }
        session_.ChooseWriteDirectory(write);
        session_.SetDoAll(true);
        bool completed = false;
        try {
            completed = Run(session_.Search());
        } catch (...) {
            // What did go to disk is listed; the batch's own error is the one to report.
            try {
                PrintWritten();
            } catch (const TOutputError&) {
            }
            throw;
        }
        // The files in place are listed also after a stop: they are there to be used.
        PrintWritten();
        return completed ? Done() : TStopSignals::Status();
    }

    int Overview() {
        if (!ScanFolder(Folder("--read", session_.LeesDir(), "read directory"))) {
            return TStopSignals::Status();
        }
        // The catalogue is optional here: without one every label is "not in catalogue".
        const std::string catalogue = Option("--catalogue", session_.Settings().fnAvailableLabels);
        if (args_.options.count("--catalogue") || (!catalogue.empty() && FileExists(catalogue))) {
            session_.OpenCatalogue(catalogue);
        }
        if (!Run(session_.ReadOverview())) return TStopSignals::Status();
        const TOverview& overview = *session_.Overview();
        const auto matrix = args_.options.find("--matrix");
        if (matrix != args_.options.end()) {
            if (StoppedAt("save")) return TStopSignals::Status();
            SaveOverviewMatrix(matrix->second, overview, session_.OverviewFiles()->Items());
        }
        if (StoppedAt("output")) return TStopSignals::Status();
        const std::string format = Option("--format", "text");
        io_.out << (format == "json"  ? OverviewJson(overview)
                    : format == "tsv" ? OverviewTsv(overview, false)
                                      : OverviewText(overview));
        io_.out.flush();
        CheckOutput();
        return kOk;
    }

    int Check() {
        // Read before any work, so that a mistyped value costs no pass over the files (--format
        // was checked with the arguments).
        const std::string format = Option("--format", "text");
        const std::string failOn = Option("--fail-on", "error");
        TSeverity threshold = TSeverity::kError;
        if (failOn == "warning") {
            threshold = TSeverity::kWarning;
        } else if (failOn == "note") {
            threshold = TSeverity::kNote;
        } else if (failOn != "error") {
            throw TUsageError{"--fail-on takes error, warning or note, not \"" + failOn + "\"",
                              "check"};
        }
        if (!ScanFolder(Folder("--read", session_.LeesDir(), "read directory"))) {
            return TStopSignals::Status();
        }
        // A catalogue given must load; the settings' one is taken when it is there, and without
        // one the check runs the checks that need none.
        const bool given = args_.options.count("--catalogue") > 0;
        const std::string catalogue = Option("--catalogue", session_.Settings().fnAvailableLabels);
        if (given || (!catalogue.empty() && FileExists(catalogue))) {
            session_.OpenCatalogue(catalogue);
        }
        Run(session_.CheckLabelling());
        if (TStopSignals::Stopped()) return TStopSignals::Status();
        const TCheckOutcome& check = *session_.Check();
        if (format == "json") {
            WriteCheckJson(io_.out, check.findings, check.run);
        } else if (format == "tsv") {
            for (std::size_t c = 0; c < kCheckColumns; ++c) {
                io_.out << (c ? "\t" : "") << CheckHeaders()[c];
            }
            io_.out << '\n';
            for (std::size_t i = 0; i < check.findings.Count(); ++i) {
                for (std::size_t c = 0; c < kCheckColumns; ++c) {
                    io_.out << (c ? "\t" : "") << TextFileCell(check.findings.Cell(c, i));
                }
                io_.out << '\n';
            }
        } else {
            WriteCheckText(io_.out, check.findings, check.run);
        }
        io_.out.flush();
        CheckOutput();
        for (const TSeverity severity :
             {TSeverity::kError, TSeverity::kWarning, TSeverity::kNote}) {
            if (check.findings.CountOf(severity) > 0) return kFindings;
            if (severity == threshold) break;
        }
        return kOk;
    }

    // The pairs of files the batch put in place, the text file and then the document of each.
    void PrintWritten() {
        for (const TResultPair& pair : written_) {
            io_.out << pair.textFile << '\n' << pair.document << '\n';
            CheckOutput();
        }
        io_.out.flush();
        CheckOutput();
    }

    // A stop signal came while the results were written out: what was written is passed on.
    int Stop() {
        io_.out.flush();
        CheckOutput();
        return TStopSignals::Status();
    }

    static const char* JobName(TJob::TKind kind) {
        switch (kind) {
            case TJob::TKind::Scan:
                return "scan";
            case TJob::TKind::Search:
                return "search";
            case TJob::TKind::Batch:
                return "batch";
            case TJob::TKind::Arrange:
                return "arrange";
            case TJob::TKind::Overview:
                return "overview";
            case TJob::TKind::Labelling:
                return "check";
            case TJob::TKind::Save:
                break;
        }
        return "save";
    }

    const TArguments& args_;
    TCliIo& io_;
    std::string job_;  // the name of the job that runs, for the points of pointHook
    TWork work_;
    TSession session_;
    TProgressLine* progress_ = nullptr;
    std::vector<TSkippedFile> skipped_;
    std::vector<TResultPair> written_;  // by the batch
};

}  // namespace

int RunCli(const std::vector<std::string>& args, TCliIo& io) {
    TArguments parsed;
    try {
        parsed = ParseArguments(args);
        const auto format = parsed.options.find("--format");
        if (!parsed.help && format != parsed.options.end() && format->second != "text" &&
            format->second != "tsv" && format->second != "json") {
            throw TUsageError{"--format takes text, tsv or json, not \"" + format->second + "\"",
                              parsed.command};
        }
    } catch (const TUsageError& e) {
        io.err << "gleanor-cli: " << e.message << '\n'
               << (e.command.empty() ? UsageText() : "usage: " + UsageLine(e.command) + '\n');
        return kUsage;
    }
    if (parsed.help || parsed.version) {
        io.out << (parsed.help ? HelpText(parsed.command)
                               : std::string("gleanor-cli ") + GLEANOR_VERSION + '\n')
               << std::flush;
        if (io.out) return kOk;
        const int error = errno;
        io.err << "gleanor-cli: cannot write to standard output: "
               << std::strerror(error ? error : EIO) << '\n';
        return kFailed;
    }
    try {
        TRun run(parsed, io);
        return run.Execute();
    } catch (const TUsageError& e) {
        io.err << "gleanor-cli: " << e.message << '\n' << "usage: " << UsageLine(e.command) << '\n';
        return kUsage;
    } catch (const TOutputError& e) {
        io.err << "gleanor-cli: cannot write to standard output: " << std::strerror(e.error)
               << '\n';
    } catch (const Error& e) {
        io.err << "gleanor-cli: " << ErrorBoxText(e.what(), e.file(), e.where()) << '\n';
    } catch (const std::exception& e) {
        io.err << "gleanor-cli: " << ErrorBoxText(e.what()) << '\n';
    } catch (...) {
        io.err << "gleanor-cli: Unknown error.\n";
    }
    return kFailed;
}

void HoldAt(const std::string& point, TCliIo& io) {
    io.pointHook = [&io, point](const std::string& here) {
        if (here != point) return;
        io.err << "gleanor-cli: held at " << point << std::endl;
        WaitForStopSignal();
    };
}

}  // namespace gleanor::cli
