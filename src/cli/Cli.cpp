#include "cli/Cli.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>

#include "core/BatchSearch.h"
#include "core/ErrorBoxText.h"
#include "core/LabelSearch.h"
#include "core/Paths.h"
#include "core/ResultsExport.h"
#include "core/Session.h"
#include "documents/Errors.h"

namespace gleanor::cli {

namespace {

const char* const kUsageText =
    "usage: gleanor-cli scan DIR [--null] [--quiet]\n"
    "       gleanor-cli search [--read DIR] --label NAME [--save FILE.xml] [--settings FILE]\n"
    "                          [--skip-unreadable] [--quiet]\n"
    "       gleanor-cli batch [--read DIR] [--catalogue FILE] [--write DIR] [--settings FILE]\n"
    "                         [--skip-unreadable] [--quiet]\n"
    "       gleanor-cli --help | COMMAND --help | --version\n";

const char* const kScanHelp =
    "usage: gleanor-cli scan DIR [--null] [--quiet]\n"
    "\n"
    "Lists the labelled files (names ending in _labels.xml) below DIR, one per line, in the\n"
    "order the window's \"Labeled files\" shows them. Paths are written as their exact bytes.\n"
    "\n"
    "  --null    end each path with a NUL byte instead of a line break\n"
    "  --quiet   no progress line on a terminal\n";

const char* const kSearchHelp =
    "usage: gleanor-cli search [--read DIR] --label NAME [--save FILE.xml] [--settings FILE]\n"
    "                          [--skip-unreadable] [--quiet]\n"
    "\n"
    "Searches every labelled file below DIR for the entries carrying the label NAME (letter\n"
    "case ignored) and writes the hits as tab-separated lines with a header line: the columns of\n"
    "the window's results grid. A cell holding a tab, a line break or a double quote is written\n"
    "in double quotes, with inner quotes doubled.\n"
    "\n"
    "  --read DIR        the folder to search (default: the read directory of the settings)\n"
    "  --label NAME      the label to search for\n"
    "  --save FILE.xml   write the results document and its text file (FILE.csv) instead,\n"
    "                    exactly as \"Save results\" writes them\n"
    "  --settings FILE   the settings file to take defaults from (never written)\n"
    "  --skip-unreadable pass over a labelled file that cannot be read, list it on standard\n"
    "                    error and exit with status 4, instead of stopping there\n"
    "  --quiet           no progress line on a terminal\n"
    "\n"
    "Saved start and end times must be whole numbers: decimal (1500, -20) or hexadecimal ($FF,\n"
    "0x1F). A clock time such as 00:00:04 or a fraction stops the save before anything is\n"
    "written, naming the labelled file and the entry's start row.\n"
    "\n"
    "Exit status: 0 done, 1 failed, 2 usage error, 4 done with unreadable files skipped,\n"
    "130 or 143 stopped by SIGINT or SIGTERM.\n";

const char* const kBatchHelp =
    "usage: gleanor-cli batch [--read DIR] [--catalogue FILE] [--write DIR] [--settings FILE]\n"
    "                         [--skip-unreadable] [--quiet]\n"
    "\n"
    "Searches every label of the catalogue and writes Results_<label>.xml and .csv per label\n"
    "into the write folder, exactly as \"Do All labels\" does, then lists the files written.\n"
    "\n"
    "  --read DIR        the folder to search (default: the read directory of the settings)\n"
    "  --catalogue FILE  the label catalogue (default: the one the settings name)\n"
    "  --write DIR       the folder to write into (default: the write directory of the\n"
    "                    settings)\n"
    "  --settings FILE   the settings file to take defaults from (never written)\n"
    "  --skip-unreadable pass over a labelled file that cannot be read, list it on standard\n"
    "                    error and exit with status 4, instead of stopping there\n"
    "  --quiet           no progress line on a terminal\n"
    "\n"
    "Saved start and end times must be whole numbers: decimal (1500, -20) or hexadecimal ($FF,\n"
    "0x1F). A clock time such as 00:00:04 or a fraction stops the save before anything is\n"
    "written, naming the labelled file and the entry's start row.\n"
    "\n"
    "Exit status: 0 done, 1 failed, 2 usage error, 4 done with unreadable files skipped,\n"
    "130 or 143 stopped by SIGINT or SIGTERM.\n";

// ---------------------------------------------------------------------------------------------
// Stopping on a signal: the handler only asks the running work to stop.

std::atomic<TWork*> runningWork{nullptr};
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void OnStopSignal(int signal) {
    stopSignal = signal;
    if (TWork* work = runningWork.load()) work->Cancel();
}

// Catches SIGINT and SIGTERM for as long as it lives.
class TStopSignals {
public:
    explicit TStopSignals(TWork& work) {
        stopSignal = 0;
        runningWork.store(&work);
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &oldInt_);
        sigaction(SIGTERM, &action, &oldTerm_);
    }
    ~TStopSignals() {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
        runningWork.store(nullptr);
    }
    TStopSignals(const TStopSignals&) = delete;
    TStopSignals& operator=(const TStopSignals&) = delete;

    // The exit status for a stop: 128 + the signal's number.
    static int Status() { return stopSignal == SIGTERM ? kTerminated : kInterrupted; }

private:
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
};

// ---------------------------------------------------------------------------------------------
// A one-line progress display on standard error, redrawn a few times a second.

class TProgressLine {
public:
    TProgressLine(std::ostream& err, const TWork& work, bool show) : err_(err), work_(work) {
        if (!show) return;
        start_ = std::chrono::steady_clock::now();
        ticker_.emplace(std::chrono::milliseconds(100), [this] { Draw(); });
    }
    ~TProgressLine() {
        if (!ticker_) return;
        const bool drawn = ticker_->Ticking();
        ticker_.reset();
        if (drawn) err_ << "\r\033[K" << std::flush;
    }
    TProgressLine(const TProgressLine&) = delete;
    TProgressLine& operator=(const TProgressLine&) = delete;

    // Names the work shown from now on.
    void SetTitle(std::string title) {
        std::lock_guard<std::mutex> lock(mutex_);
        title_ = std::move(title);
    }

private:
    void Draw() {
        std::lock_guard<std::mutex> lock(mutex_);
        const TProgressSnapshot p = work_.Snapshot();
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::steady_clock::now() - start_)
                                 .count();
        std::size_t done = p.done;
        std::size_t total = p.total;
        const char* unit = total ? "files" : "folders";
        if (p.labels > 0) {
            done = p.label - 1;
            total = p.labels;
            unit = "labels";
        }
        constexpr int kWidth = 30;
        const int filled = total ? static_cast<int>(done * kWidth / total) : 0;
        char line[200];
        std::snprintf(line, sizeof line, "\r%s [%s%s] %zu%s%zu %s  %lld:%02lld\033[K",
                      title_.c_str(), std::string(filled, '#').c_str(),
                      std::string(kWidth - filled, '.').c_str(), done, total ? " of " : "", total,
                      unit, static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
        if (!total) {
            std::snprintf(line, sizeof line, "\r%s %zu %s  %lld:%02lld\033[K", title_.c_str(), done,
                          unit, static_cast<long long>(seconds / 60),
                          static_cast<long long>(seconds % 60));
        }
        err_ << line << std::flush;
    }

    std::ostream& err_;
    const TWork& work_;
    std::chrono::steady_clock::time_point start_;
    std::mutex mutex_;  // guards the title
    std::string title_;
    std::optional<TTicker> ticker_;  // last: draws once the rest is made
};

// ---------------------------------------------------------------------------------------------
// Arguments

struct TArguments {
    std::string command;
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;  // "--read" -> value
    bool help = false;
    bool quiet = false;
    bool null = false;
    bool skipUnreadable = false;
};

struct TUsageError {
    std::string message;
};

// Standard output took not all that was written to it (a full disk, a closed pipe): the list the
// user asked for is lost, which must not pass as success.
struct TOutputError {
    int error;  // the system's reason
};

// The options each command takes, and whether they take a value.
bool TakesValue(const std::string& option) {
    return option == "--read" || option == "--label" || option == "--save" ||
           option == "--settings" || option == "--catalogue" || option == "--write";
}

bool Allowed(const std::string& command, const std::string& option) {
    if (option == "--quiet") return true;
    if (command == "scan") return option == "--null";
    if (option == "--skip-unreadable") return true;
    if (command == "search") {
        return option == "--read" || option == "--label" || option == "--save" ||
               option == "--settings";
    }
    return option == "--read" || option == "--catalogue" || option == "--write" ||
           option == "--settings";
}

TArguments Parse(const std::vector<std::string>& args) {
    TArguments parsed;
    if (args.empty()) throw TUsageError{"no command given"};
    parsed.command = args[0];
    if (parsed.command != "scan" && parsed.command != "search" && parsed.command != "batch") {
        throw TUsageError{"unknown command \"" + parsed.command + "\""};
    }
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string arg = args[i];
        if (arg == "--help" || arg == "-h") {
            parsed.help = true;
            continue;
        }
        if (arg.rfind("--", 0) != 0 || arg == "--") {
            parsed.positional.push_back(arg);
            continue;
        }
        std::optional<std::string> value;
        const auto equals = arg.find('=');
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
            arg.resize(equals);
        }
        if (!Allowed(parsed.command, arg)) {
            throw TUsageError{"unknown option \"" + arg + "\" for " + parsed.command};
        }
        if (TakesValue(arg)) {
            if (!value) {
                if (i + 1 >= args.size()) throw TUsageError{"option " + arg + " needs a value"};
                value = args[++i];
            }
            parsed.options[arg] = *value;
        } else if (value) {
            throw TUsageError{"option " + arg + " takes no value"};
        } else if (arg == "--quiet") {
            parsed.quiet = true;
        } else if (arg == "--null") {
            parsed.null = true;
        } else if (arg == "--skip-unreadable") {
            parsed.skipUnreadable = true;
        }
    }
    if (parsed.help) return parsed;
    if (parsed.command == "scan" && parsed.positional.size() != 1) {
        throw TUsageError{"scan needs one folder"};
    }
    if (parsed.command != "scan" && !parsed.positional.empty()) {
        throw TUsageError{"unexpected argument \"" + parsed.positional.front() + "\""};
    }
    if (parsed.command == "search" && !parsed.options.count("--label")) {
        throw TUsageError{"search needs --label NAME"};
    }
    return parsed;
}

// ---------------------------------------------------------------------------------------------
// Commands

class TRun {
public:
    TRun(const TArguments& args, TCliIo& io) : args_(args), io_(io) {
        work_.onStep = io.stepHook;
        work_.onLabel = io.labelHook;
    }

    int Execute() {
        TStopSignals stopSignals(work_);
        TProgressLine progress(io_.err, work_, io_.errIsTerminal && !args_.quiet);
        progress_ = &progress;
        if (args_.command == "scan") return Scan();
        StartSession();
        if (args_.command == "search") return Search();
        return Batch();
    }

private:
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
    }

    // Runs a job of the session; false when a stop was asked for. The files it skipped are
    // kept for the report at the end.
    bool Run(std::unique_ptr<TJob> job) {
        if (!job) return true;
        TOutcome outcome = session_.RunNow(std::move(job), &work_);
        for (TSkippedFile& file : outcome.skipped) skipped_.push_back(std::move(file));
        return !outcome.cancelled;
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

    // Lists the labelled files below `folder`; false when a stop was asked for.
    bool ScanFolder(std::string folder) {
        if (!DirectoryExists(folder)) {
            Error error("No such folder");
            error.SetFile(folder);
            throw error;
        }
        // The folder as a user types it; the window shows what its folder dialog returns.
        while (folder.size() > 1 && EndsWithDelimiter(folder)) folder.pop_back();
        progress_->SetTitle("Looking for labelled files");
        return Run(session_.Scan(folder));
    }

    int Scan() {
        if (!ScanFolder(args_.positional.front())) return TStopSignals::Status();
        for (const std::string& path : session_.Found()->Items()) {
            io_.out << path << (args_.null ? '\0' : '\n');
            CheckOutput();
        }
        io_.out.flush();
        CheckOutput();
        return kOk;
    }

    int Search() {
        if (!ScanFolder(Folder("--read", session_.LeesDir(), "read directory"))) {
            return TStopSignals::Status();
        }
        session_.SetSearchWord(args_.options.at("--label"));
        progress_->SetTitle("Searching");
        if (!Run(session_.Search())) return TStopSignals::Status();
        const auto save = args_.options.find("--save");
        if (save != args_.options.end()) {
            session_.ProposeResultsName();
            Run(session_.SaveResults(save->second));
            return Done();
        }
        const TResultsGrid& results = session_.Results();
        for (std::size_t c = 0; c < results.ColCount(); ++c) {
            io_.out << (c ? "\t" : "") << results.Header(c);
        }
        io_.out << '\n';
        for (std::size_t r = 0; r < results.RowCount(); ++r) {
            for (std::size_t c = 0; c < results.ColCount(); ++c) {
                const std::string cell = results.CellText(c, r);
                io_.out << (c ? "\t" : "") << TextFileCell(c == 1 ? DisplayText(cell) : cell);
            }
            io_.out << '\n';
            CheckOutput();
        }
        io_.out.flush();
        CheckOutput();
        return Done();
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
        progress_->SetTitle("Searching all labels");
        bool stopped = false;
        try {
            stopped = !Run(session_.Search());
        } catch (...) {
            // What did go to disk is listed; the batch's own error is the one to report.
            try {
                PrintWritten();
            } catch (const TOutputError&) {
            }
            throw;
        }
        PrintWritten();
        return stopped ? TStopSignals::Status() : Done();
    }

    // The files the batch put in place. The log names them per label, the text file and then
    // the document; a label that failed adds "Not saved: <document>", and a stop a line of its
    // own, and neither names a file written.
    void PrintWritten() {
        const std::vector<std::string>& lines = session_.Log().Items();
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            if (TextFilePathFor(lines[i + 1]) != lines[i]) continue;
            io_.out << lines[i] << '\n' << lines[i + 1] << '\n';
            CheckOutput();
            ++i;
        }
        io_.out.flush();
        CheckOutput();
    }

    const TArguments& args_;
    TCliIo& io_;
    TWork work_;
    TSession session_;
    TProgressLine* progress_ = nullptr;
    std::vector<TSkippedFile> skipped_;
};

}  // namespace

int RunCli(const std::vector<std::string>& args, TCliIo& io) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        io.out << kUsageText;
        return kOk;
    }
    if (args.size() == 1 && args[0] == "--version") {
        io.out << "gleanor-cli " << GLEANOR_VERSION << '\n';
        return kOk;
    }
    TArguments parsed;
    try {
        parsed = Parse(args);
    } catch (const TUsageError& e) {
        io.err << "gleanor-cli: " << e.message << '\n' << kUsageText;
        return kUsage;
    }
    if (parsed.help) {
        io.out << (parsed.command == "scan"     ? kScanHelp
                   : parsed.command == "search" ? kSearchHelp
                                                : kBatchHelp);
        return kOk;
    }
    try {
        TRun run(parsed, io);
        return run.Execute();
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

}  // namespace gleanor::cli
