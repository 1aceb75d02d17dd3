/*
 * Turns command-line arguments into TArguments and builds the usage and help texts, both by
 * filtering the same option table by place bits. ParseArguments runs getopt_long twice: first with
 * the program's options, stopping at the command, then over what follows with that command's
 * options. After that it checks the operand count, the kinds of search and the required options;
 * failures leave as a thrown TUsageError. A request for help or the version returns before those
 * checks. getopt_long keeps its position in globals, so each pass resets them before it starts.
 */
#include "cli/Options.h"

#include <getopt.h>

#include <algorithm>
#include <cstring>

namespace gleanor::cli {

namespace {

const char* const kProgramName = "gleanor-cli";
// Wrap measures in bytes, which equals characters as long as the help texts stay ASCII.
constexpr std::size_t kWidth = 79;  // of --help's lines

const char* const kTimes =
    "Saved start and end times must be whole numbers: decimal (1500, -20) or hexadecimal ($FF, "
    "0x1F). A clock time such as 00:00:04 or a fraction stops the save before anything is "
    "written, naming the labelled file and the entry's start row.";

const char* const kStatusWithSkips =
    "Exit status: 0 done, 1 failed, 2 usage error, 4 done with unreadable files skipped, 130 or "
    "143 stopped by SIGINT or SIGTERM.";

}  // namespace

// Built once on the first call and not changed afterwards, so TGetopt can keep pointers to the
// entries. An option with a value is parsed from its row alone; a flag also needs a branch in
// Take, which passes over a name it does not know. Letters must differ among options that share a
// place, because the letter is what getopt_long reports for both spellings.
const std::vector<TOptionSpec>& OptionTable() {
    static const std::vector<TOptionSpec> table = {
        {'r', "read", "DIR", kSearch | kBatch | kIndex | kCheck | kOverview, 0,
         "the folder to search (default: the read directory of the settings)"},
        {'l', "label", "NAME", kSearch, 0,
         "a label to search for (letter case ignored); give it again for several labels, all "
         "found in one pass"},
        {'g', "glob", "PATTERN", kSearch, 0,
         "search for every label PATTERN matches: * any run of characters, ? one character, "
         "letter case ignored"},
        {'E', "regex", "PATTERN", kSearch, 0,
         "search for every label with a part the regular expression PATTERN matches (ICU's "
         "syntax, letter case ignored; ^...$ for whole labels)"},
        {'s', "save", "FILE.xml", kSearch, 0,
         "write the results document and its text file (FILE.csv) instead, exactly as \"Save "
         "results\" writes them"},
        {'c', "catalogue", "FILE", kBatch | kCheck | kOverview, 0,
         "the label catalogue (default: the one the settings name)"},
        {'w', "write", "DIR", kBatch, 0,
         "the folder to write into (default: the write directory of the settings)"},
        {'f', "format", "FORMAT", kCheck | kOverview, 0,
         "how the output is written: text (the default), tsv (tab-separated, a header line "
         "first) or json"},
        {'F', "fail-on", "LEVEL", kCheck, 0,
         "exit with status 3 when a finding of this severity or a graver one was made: error "
         "(default), warning or note"},
        {'S', "settings", "FILE", kSearch | kBatch | kIndex | kCheck | kOverview, 0,
         "the settings file to take defaults from (never written)"},
        {'m', "matrix", "FILE", kOverview, 0,
         "also write the label x file matrix (one line per file, one column per label, hit "
         "counts) to FILE, whole or not at all"},
        {'k', "skip-unreadable", nullptr, kSearch | kBatch, 0,
         "pass over a labelled file that cannot be read, list it on standard error and exit "
         "with status 4, instead of stopping there"},
        {'n', "no-index", nullptr, kSearch | kBatch, 0,
         "read every labelled file anew, neither using nor updating the label index of the read "
         "folder"},
        {'d', "drop", nullptr, kIndex, kIndex, "remove the label index of the read folder"},
        {'0', "null", nullptr, kScan, 0, "end each path with a NUL byte instead of a line break"},
        {'q', "quiet", nullptr, kScan | kSearch | kBatch | kCheck | kOverview, 0,
         "no progress line on a terminal"},
        {'h', "help", nullptr, kProgram | kScan | kSearch | kBatch | kIndex | kCheck | kOverview, 0,
         "this help"},
        {'V', "version", nullptr, kProgram, 0, "the program's version"},
    };
    return table;
}

// HelpText pads each name to 10 characters, so a name may not be longer than that; "overview" has
// 8. Each row's place must be a single bit of its own, since ParseArguments selects the options
// and the extra checks by it.
const std::vector<TCommandSpec>& CommandTable() {
    static const std::vector<TCommandSpec> table = {
        {"scan",
         kScan,
         "DIR",
         "list the labelled files below DIR",
         "Lists the labelled files (names ending in _labels.xml) below DIR, one per line, in the "
         "order the window's \"Labeled files\" shows them. Paths are written as their exact "
         "bytes.",
         {"Exit status: 0 done, 1 failed, 2 usage error, 130 or 143 stopped by SIGINT or "
          "SIGTERM."}},
        {"search",
         kSearch,
         nullptr,
         "search the labelled files for labels or a pattern",
         "Searches every labelled file below DIR for the entries carrying the label NAME "
         "(letter case ignored), any of several labels, or any label a pattern matches, and "
         "writes the hits as tab-separated lines with a header line: "
         "the columns of the window's results grid. A cell holding a tab, a line break or a "
         "double quote is written in double quotes, with inner quotes doubled.",
         {"Give --label one or more times, or --glob, or --regex: one of these, not two.", kTimes,
          kStatusWithSkips}},
        {"batch",
         kBatch,
         nullptr,
         "search every label of the catalogue and save the results",
         "Searches every label of the catalogue and writes Results_<label>.xml and .csv per "
         "label into the write folder, exactly as \"Do All labels\" does, then lists the files "
         "written.",
         {kTimes, kStatusWithSkips}},
        {"index",
         kIndex,
         nullptr,
         "remove the label index of a read folder",
         "With --drop, removes the label index that searches keep of the read folder in "
         "$XDG_CACHE_HOME/Gleanor, so that the next search reads every labelled file anew and "
         "writes the index again.",
         {"Exit status: 0 done (also when there was no index), 1 failed, 2 usage error."}},
        {"check",
         kCheck,
         nullptr,
         "check the labelling of every labelled file against the catalogue",
         "Reads every labelled file below DIR once and writes what is wrong with the labelling, "
         "as \"Check labels\" shows it: files that cannot be read, labels that are not in the "
         "catalogue (with the catalogue label meant, when one is close), empty labels, rows and "
         "times that cannot be read or run backwards, overlapping and duplicate entries, and "
         "catalogue labels that are empty, doubled or never used. Without a catalogue the checks "
         "that need none are made, and the summary says the others were skipped.",
         {"Exit status: 0 nothing at or above the --fail-on severity found, 3 something was, 1 "
          "failed, 2 usage error, 130 or 143 stopped by SIGINT or SIGTERM."}},
        {"overview",
         kOverview,
         nullptr,
         "count every label's hits, files and durations",
         "Reads every labelled file below DIR once and writes one row per label found in the "
         "files or listed in the catalogue: its catalogue status (or \"not in catalogue\"), "
         "hits, files with hits, share of files, entries with usable times and their total and "
         "mean duration, in the files' own unit. Letter-case variants of a name are one label. "
         "A time is usable when both times of the entry are whole numbers as the save takes "
         "them. Files that cannot be read are counted and passed over.",
         {"Exit status: 0 done, 1 failed, 2 usage error, 130 or 143 stopped by SIGINT or "
          "SIGTERM."}},
    };
    return table;
}

namespace {

// Compares the whole name, letter case included. The pointer leads into the static table and stays
// valid; "" and unknown names give nullptr.
const TCommandSpec* FindCommand(const std::string& name) {
    for (const TCommandSpec& command : CommandTable()) {
        if (name == command.name) return &command;
    }
    return nullptr;
}

// The fallback lets "" stand for the program itself in UsageLine and HelpText.
unsigned PlaceOf(const std::string& command) {
    const TCommandSpec* found = FindCommand(command);
    return found ? found->place : kProgram;
}

// `text` broken at blanks into lines of at most kWidth characters where its words allow. It
// goes on a line at `column`; every further line begins with `indent` blanks.
std::string Wrap(const std::string& text, std::size_t indent, std::size_t column) {
    std::string wrapped;
    // The bound is <= so that an empty text makes one pass with an empty word and a trailing blank
    // still yields its last, empty word. Setting `at` to end + 1 then ends the loop.
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::size_t length = end - at;
        // The first word is placed without a test, because the caller has already put the line at
        // `column`. Later words count their blank too: at column 70 a word of 8 ends at 79 and
        // stays, one of 9 would reach 80 and moves down.
        if (at > 0) {
            if (column + 1 + length > kWidth) {
                wrapped += '\n' + std::string(indent, ' ');
                column = indent;
            } else {
                wrapped += ' ';
                ++column;
            }
        }
        wrapped.append(text, at, length);
        column += length;
        at = end + 1;
    }
    return wrapped;
}

}  // namespace

// The letter part, such as "-r, ", is four characters long for every option; ParseArguments cuts
// it off by that length in its message about a missing option.
std::string OptionForm(const TOptionSpec& option) {
    std::string form = std::string("-") + option.shortName + ", --" + option.longName;
    if (option.valueName) form += std::string(" ") + option.valueName;
    return form;
}

std::string UsageLine(const std::string& command) {
    const std::string start = std::string(kProgramName) + (command.empty() ? "" : " " + command);
    if (command.empty()) return start + " --help | COMMAND --help | --version";
    const unsigned place = PlaceOf(command);
    std::string parts;
    for (const TOptionSpec& option : OptionTable()) {
        // Help is valid for every command and would only lengthen each line, so it is left out
        // here and shown in HelpText's list.
        if (!(option.places & place) || option.shortName == 'h') continue;
        std::string part = std::string("--") + option.longName;
        if (option.valueName) part += std::string(" ") + option.valueName;
        // Brackets mark what may be left out. For index this gives "[--read DIR] [--settings FILE]
        // --drop", as --drop is the one option with a requiredIn bit.
        if (!(option.requiredIn & place)) part = "[" + part + "]";
        parts += (parts.empty() ? "" : " ") + part;
    }
    const TCommandSpec* found = FindCommand(command);
    if (found && found->operand) parts += std::string(" ") + found->operand;
    // Wrapped under the first option, as a usage line begins after "usage: ".
    const std::size_t indent = std::strlen("usage: ") + start.size() + 1;
    // The indent counts the seven characters the caller prints before the line. For "gleanor-cli
    // scan" it is 7 + 16 + 1 = 24, both where the first option starts and where further lines
    // begin. A break may also fall between an option and its value name.
    return start + " " + Wrap(parts, indent, indent);
}

std::string UsageText() {
    std::string text;
    for (const TCommandSpec& command : CommandTable()) {
        // Lines after the first start with seven blanks, the length of "usage: ", which keeps the
        // indent worked out in UsageLine right for them.
        text += (text.empty() ? "usage: " : "       ") + UsageLine(command.name) + '\n';
    }
    return text + "       " + UsageLine("") + '\n';
}

std::string HelpText(const std::string& command) {
    const unsigned place = PlaceOf(command);
    const TCommandSpec* found = FindCommand(command);
    // An unknown command gets the same text as "": the program's usage lines, the list of commands
    // and the program's own options.
    std::string text =
        found ? "usage: " + UsageLine(command) + "\n\n" + Wrap(found->description, 0, 0) + "\n\n"
             : UsageText() + "\n";
    if (!found) {
        for (const TCommandSpec& each : CommandTable()) {
            // The padding is an unsigned subtraction, so a name of more than 10 characters would
            // wrap around to a huge length. "scan" gets 6 blanks, "overview" gets 2.
            text += "  " + std::string(each.name) + std::string(10 - std::strlen(each.name), ' ') +
                    each.summary + '\n';
        }
        text += '\n';
    }
    // A first pass finds the widest form among the options of this place, so that the help texts
    // line up in the second. For scan that is "-q, --quiet" with 11 characters, which puts the
    // texts at column 15.
    std::size_t column = 0;
    for (const TOptionSpec& option : OptionTable()) {
        if (option.places & place) column = std::max(column, OptionForm(option).size());
    }
    column += 4;  // two blanks before the form, two after
    for (const TOptionSpec& option : OptionTable()) {
        if (!(option.places & place)) continue;
        const std::string form = "  " + OptionForm(option);
        // The form already includes its two leading blanks, so at least two remain as padding.
        // Passing `column` as both indent and start keeps wrapped help lines under the first.
        text += form + std::string(column - form.size(), ' ') + Wrap(option.help, column, column) +
                '\n';
    }
    text += '\n';
    if (!found) {
        return text +
               Wrap(
                   "Options may come before or after the operands; -- ends the options, so that "
                   "an operand may begin with '-'. The value of an option is the argument after "
                   "it, whatever it begins with, or follows '=' (--read=DIR) or the letter "
                   "(-rDIR).",
                   0, 0) +
               '\n';
    }
    // The blank line after the options already separates the first note, so just the later ones
    // add one in front.
    for (std::size_t n = 0; n < found->notes.size(); ++n) {
        text += (n ? "\n" : "") + Wrap(found->notes[n], 0, 0) + '\n';
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// Parsing

namespace {

// getopt_long over `args` (which stand after the program's name) with the options of `place`.
// Program options stop at the first operand, the command; a command's options may follow its
// operands.
class TGetopt {
public:
    // Keeps its own copy of the arguments, because getopt_long wants an array of writable char
    // pointers. The object must not be copied: argv_ would still point into the strings of the
    // first one.
    TGetopt(const std::vector<std::string>& args, unsigned place, std::string command)
        : command_(std::move(command)) {
        // getopt_long begins reading at element 1, so element 0 has to be filled with something.
        storage_.push_back(kProgramName);
        storage_.insert(storage_.end(), args.begin(), args.end());
        // The pointers are taken once storage_ is complete; adding a string later could move the
        // others and leave argv_ dangling.
        for (std::string& arg : storage_) argv_.push_back(arg.data());
        argv_.push_back(nullptr);
        // "+" stops at the command; "-" hands each operand over in its place (also under
        // POSIXLY_CORRECT); ":" reports a missing value apart from an unknown option.
        shorts_ = place == kProgram ? "+:" : "-:";
        // Builds both forms of getopt's tables from the same rows. For index the short form
        // becomes "-:r:S:dh", the colon after a letter meaning that it takes a value.
        for (const TOptionSpec& option : OptionTable()) {
            if (!(option.places & place)) continue;
            shorts_ += option.shortName;
            if (option.valueName) shorts_ += ':';
            // The last member makes a long name return its letter, so Read handles "--read" and
            // "-r" in one branch.
            longs_.push_back({option.longName, option.valueName ? required_argument : no_argument,
                              nullptr, option.shortName});
            specs_.push_back(&option);
        }
        // getopt_long finds the end of the long options by this all-zero entry.
        longs_.push_back({nullptr, 0, nullptr, 0});
    }

    // Reads the options into `parsed`; returns the index in `args` of the first argument not
    // read (after "--", or the command).
    std::size_t Read(TArguments& parsed) {
        opterr = 0;  // the messages are ours
        // ParseArguments makes two passes per call, and without the reset the second would go on
        // from where the first stopped.
        optind = 0;  // start afresh, also after an earlier parse
        const int argc = static_cast<int>(argv_.size()) - 1;
        for (;;) {
            // Remembers which element the next call reads, as optind may already have moved on
            // when it returns. It is 0 before the first call, hence the max. Within a group such
            // as "-q0" it stays on the same element until the last letter is read.
            const int at = std::max(optind, 1);
            int index = -1;
            // Cleared so that a nonzero value after the call comes from that call; the '?' branch
            // relies on it.
            optopt = 0;
            const int c = getopt_long(argc, argv_.data(), shorts_.c_str(), longs_.data(), &index);
            if (c == -1) break;
            const std::string element = at < argc ? argv_[at] : "";
            const bool isLong = element.rfind("--", 0) == 0;
            // The leading "-" in shorts_ makes getopt_long return operands this way. In the
            // program's pass the "+" ends the loop at the first operand instead, so
            // parsed.operands stays empty there.
            if (c == 1) {
                parsed.operands.push_back(optarg);
            } else if (c == ':') {
                Fail("option " + Named(element, isLong) + " needs a value");
            } else if (c == '?') {
                // For a long option, getopt_long sets optopt when the name is known but was given
                // an unwanted value, as in "--quiet=1", and leaves it 0 when the name is unknown.
                if (optopt && isLong) Fail("option " + Named(element, isLong) + " takes no value");
                Fail("unknown option \"" + Named(element, isLong) + "\"" + For());
            } else {
                // The lookup cannot fail here: the letters getopt_long returns come from shorts_
                // and longs_, which were filled along with specs_.
                const TOptionSpec& option = *Spec(static_cast<char>(c));
                // getopt_long takes an unambiguous beginning of a name for the name; a later
                // option could make it ambiguous, so only whole names are taken.
                if (isLong && Named(element, true) != std::string("--") + option.longName) {
                    // With search, "--rea=DIR" arrives here as the letter r, but its written name
                    // "--rea" is not "--read". "--re" has already failed above, as it could also
                    // mean --regex.
                    Fail("unknown option \"" + Named(element, true) + "\"" + For());
                }
                Take(option, optarg, parsed);
            }
        }
        // optind counts the program's name as 0, which `args` does not hold. For "scan DIR" the
        // program's pass stops with optind at 1 and returns 0, the place of "scan".
        return static_cast<std::size_t>(optind - 1);
    }

private:
    // The option as the user wrote it: "--name" without a value, or "-x" for the letter getopt
    // stopped at.
    static std::string Named(const std::string& element, bool isLong) {
        if (isLong) return element.substr(0, element.find('='));
        // A group such as "-qx" is one element, so the letter at fault has to come from optopt.
        return std::string("-") + static_cast<char>(optopt);
    }

    std::string For() const { return command_.empty() ? "" : " for " + command_; }

    const TOptionSpec* Spec(char shortName) const {
        for (const TOptionSpec* option : specs_) {
            if (option->shortName == shortName) return option;
        }
        return nullptr;
    }

    [[noreturn]] void Fail(const std::string& message) const {
        throw TUsageError{message, command_};
    }

    // A value is stored under its name with the dashes, and giving the option again replaces the
    // earlier value. Labels are also collected in a list, so repeated ones all survive.
    static void Take(const TOptionSpec& option, const char* value, TArguments& parsed) {
        const std::string name = option.longName;
        if (option.valueName) {
            parsed.options["--" + name] = value;
            if (name == "label") parsed.labels.push_back(value);
        } else if (name == "help") {
            parsed.help = true;
        } else if (name == "version") {
            parsed.version = true;
        } else if (name == "quiet") {
            parsed.quiet = true;
        } else if (name == "null") {
            parsed.null = true;
        } else if (name == "skip-unreadable") {
            parsed.skipUnreadable = true;
        } else if (name == "no-index") {
            parsed.noIndex = true;
        } else if (name == "drop") {
            // The check for required options looks in the map alone, so a required flag kept just
            // as a bool would count as missing.
            parsed.options["--drop"] = "";  // a flag that its command cannot do without
        }
    }

    const std::string command_;
    // Owns the characters argv_ points to, so it must stay unchanged after the constructor.
    std::vector<std::string> storage_;
    std::vector<char*> argv_;
    std::string shorts_;
    std::vector<option> longs_;
    std::vector<const TOptionSpec*> specs_;
};

}  // namespace

TArguments ParseArguments(const std::vector<std::string>& args) {
    TArguments parsed;
    // This pass reads all options before the command, so an unknown one there is an error even
    // next to --help.
    const std::size_t commandAt = TGetopt(args, kProgram, "").Read(parsed);
    if (parsed.help || parsed.version) return parsed;
    if (commandAt >= args.size()) throw TUsageError{"no command given", ""};
    parsed.command = args[commandAt];
    const TCommandSpec* command = FindCommand(parsed.command);
    if (!command) throw TUsageError{"unknown command \"" + parsed.command + "\"", ""};

    const std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(commandAt) + 1,
                                        args.end());
    // Read collects the operands up to "--" and returns where it stopped; the insert below adds
    // what follows. In "scan -q -- -odd" it returns 2 and "-odd" becomes the operand. Without "--"
    // nothing is left to add.
    const std::size_t end = TGetopt(rest, command->place, parsed.command).Read(parsed);
    parsed.operands.insert(parsed.operands.end(), rest.begin() + static_cast<std::ptrdiff_t>(end),
                           rest.end());
    // Returning before the checks lets "index --help" work without --drop and "scan --help"
    // without DIR.
    if (parsed.help) return parsed;

    const std::size_t operands = command->operand ? 1 : 0;
    if (parsed.operands.size() < operands) {
        throw TUsageError{parsed.command + " needs " + command->operand, parsed.command};
    }
    // Names the first surplus operand: with "scan A B" index 1 is B, with "batch A" index 0 is A.
    if (parsed.operands.size() > operands) {
        throw TUsageError{"unexpected argument \"" + parsed.operands[operands] + "\"",
                          parsed.command};
    }
    if (command->place == kSearch) {
        // Counts kinds, not uses: several labels add 1 together, and a repeated --glob is still
        // one map entry.
        const int kinds = (parsed.labels.empty() ? 0 : 1) +
                          static_cast<int>(parsed.options.count("--glob")) +
                          static_cast<int>(parsed.options.count("--regex"));
        if (kinds == 0) {
            throw TUsageError{"search needs --label NAME, --glob PATTERN or --regex PATTERN",
                              parsed.command};
        }
        if (kinds > 1) {
            throw TUsageError{"give --label, --glob or --regex, not two of them", parsed.command};
        }
    }
    for (const TOptionSpec& option : OptionTable()) {
        if ((option.requiredIn & command->place) &&
            !parsed.options.count(std::string("--") + option.longName)) {
            // Cutting four characters turns "-d, --drop" into "--drop", so the message reads
            // "index needs --drop".
            throw TUsageError{parsed.command + " needs " + OptionForm(option).substr(4),
                              parsed.command};
        }
    }
    return parsed;
}

}  // namespace gleanor::cli
