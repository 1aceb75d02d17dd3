// Reading the command line: every option in its short and long forms, values that begin with
// '-', "--", and the messages for what cannot be understood.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "cli/CliProcess.h"
#include "cli/Options.h"
#include "support/TestSupport.h"

namespace gleanor::cli {
namespace {

// What a command line was read as, in one line; or the usage error.
std::string Read(const std::vector<std::string>& args) {
    TArguments a;
    try {
        a = ParseArguments(args);
    } catch (const TUsageError& e) {
        return "error: " + e.message + (e.command.empty() ? "" : " (" + e.command + ")");
    }
    std::string text = a.command.empty() ? "-" : a.command;
    for (const std::string& operand : a.operands) text += " [" + operand + "]";
    // Every --label counts, in order; of any other option the last value.
    for (const auto& [name, value] : a.options) {
        if (name == "--label") {
            for (const std::string& label : a.labels) text += " --label=" + label;
        } else {
            text += " " + name + "=" + value;
        }
    }
    for (const auto& [flag, set] : {std::pair<const char*, bool>{"help", a.help},
                                    {"version", a.version},
                                    {"quiet", a.quiet},
                                    {"null", a.null},
                                    {"skip-unreadable", a.skipUnreadable},
                                    {"no-index", a.noIndex}}) {
        if (set) text += std::string(" +") + flag;
    }
    return text;
}

// What a command needs besides `option`, so that nothing else is missing.
std::vector<std::string> Needed(const TCommandSpec& command, const TOptionSpec& option) {
    if (command.place == kScan) return {"DIR"};
    const std::string name = option.longName;
    if (command.place == kSearch && name != "label" && name != "glob" && name != "regex") {
        return {"-l", "L"};
    }
    if (command.place == kIndex && name != "drop") return {"--drop"};
    return {};
}

// Every option of the table, after every command that takes it, reads the same in its four
// forms, also with a value that begins with '-'.
TEST(OptionsTest, EveryOptionReadsTheSameInItsShortAndLongForms) {
    std::size_t tried = 0;
    for (const TOptionSpec& option : OptionTable()) {
        for (const TCommandSpec& command : CommandTable()) {
            if (!(option.places & command.place)) continue;
            SCOPED_TRACE(std::string(command.name) + " " + OptionForm(option));
            const std::string longName = std::string("--") + option.longName;
            const std::string shortName = std::string("-") + option.shortName;
            std::vector<std::vector<std::string>> forms;
            if (option.valueName) {
                forms = {
                    {longName, "-v"}, {shortName, "-v"}, {longName + "=-v"}, {shortName + "-v"}};
            } else {
                forms = {{longName}, {shortName}};
            }
            std::vector<std::string> seen;
            for (const std::vector<std::string>& form : forms) {
                std::vector<std::string> args = {command.name};
                args.insert(args.end(), form.begin(), form.end());
                const std::vector<std::string> needed = Needed(command, option);
                args.insert(args.end(), needed.begin(), needed.end());
                seen.push_back(Read(args));
            }
            for (const std::string& each : seen) EXPECT_EQ(each, seen.front());
            EXPECT_EQ(seen.front().find("error"), std::string::npos) << seen.front();
            // The option did something: without it the line reads otherwise.
            std::vector<std::string> without = {command.name};
            const std::vector<std::string> needed = Needed(command, option);
            without.insert(without.end(), needed.begin(), needed.end());
            if (option.requiredIn & command.place) continue;
            EXPECT_NE(Read(without), seen.front());
            ++tried;
        }
    }
    EXPECT_GT(tried, 0u);
}

struct ReadCase {
    const char* name;
    std::vector<std::string> args;
    std::string read;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadTest, ReadsAsAShellUserMeansIt) { EXPECT_EQ(Read(GetParam().args), GetParam().read); }

INSTANTIATE_TEST_SUITE_P(
    Table, ReadTest,
    ::testing::Values(
        ReadCase{"OptionsAfterTheOperand", {"scan", "d", "-q", "--null"}, "scan [d] +quiet +null"},
        ReadCase{"GroupedFlags", {"scan", "-q0", "d"}, "scan [d] +quiet +null"},
        ReadCase{"GroupEndingInAValue",
                 {"search", "-kql", "x"},
                 "search --label=x +quiet +skip-unreadable"},
        // "--" ends the options: what follows is an operand, whatever it begins with.
        ReadCase{"DoubleDashEndsOptions", {"scan", "--", "-q"}, "scan [-q]"},
        ReadCase{"DoubleDashBeforeAFolder", {"scan", "-q", "--", "d"}, "scan [d] +quiet"},
        ReadCase{"OptionAfterDoubleDash",
                 {"scan", "--", "d", "-q"},
                 "error: unexpected argument \"-q\" (scan)"},
        // An option that takes a value takes the next argument, whatever it begins with.
        ReadCase{"ValueThatLooksLikeAnOption",
                 {"search", "--read", "-q", "--label", "--"},
                 "search --label=-- --read=-q"},
        ReadCase{"EmptyValue", {"search", "--label="}, "search --label="},
        ReadCase{"TheLastValueCounts",
                 {"search", "-r", "a", "--read", "b", "-l", "x"},
                 "search --label=x --read=b"},
        ReadCase{"EveryLabelCounts",
                 {"search", "-l", "a", "--label", "b", "-lc"},
                 "search --label=a --label=b --label=c"},
        ReadCase{"AGlob", {"search", "-g", "mu*"}, "search --glob=mu*"},
        ReadCase{"ARegex", {"search", "--regex=^m.+c$"}, "search --regex=^m.+c$"},
        ReadCase{"LabelAndGlob",
                 {"search", "-l", "a", "--glob", "b*"},
                 "error: give --label, --glob or --regex, not two of them (search)"},
        ReadCase{"GlobAndRegex",
                 {"search", "-g", "a*", "-E", "b"},
                 "error: give --label, --glob or --regex, not two of them (search)"},
        ReadCase{"SingleDashIsAnOperand", {"scan", "-"}, "scan [-]"},
        ReadCase{"ProgramOptions", {"-V"}, "- +version"},
        ReadCase{"ProgramHelp", {"--help"}, "- +help"},
        ReadCase{"ProgramOptionsEndBeforeTheCommand", {"--", "scan", "d"}, "scan [d]"},
        ReadCase{"CommandHelpNeedsNothingElse", {"search", "-h"}, "search +help"},
        // What cannot be understood, said as such.
        ReadCase{"NoCommand", {}, "error: no command given"},
        ReadCase{"UnknownCommand", {"find"}, "error: unknown command \"find\""},
        ReadCase{
            "CommandOptionBeforeTheCommand", {"-q", "scan", "d"}, "error: unknown option \"-q\""},
        ReadCase{"OptionOfAnotherCommand",
                 {"scan", "d", "--write", "x"},
                 "error: unknown option \"--write\" for scan (scan)"},
        ReadCase{"ShortOptionOfAnotherCommand",
                 {"scan", "-w", "x", "d"},
                 "error: unknown option \"-w\" for scan (scan)"},
        ReadCase{"UnknownLetterInAGroup",
                 {"scan", "-qx", "d"},
                 "error: unknown option \"-x\" for scan (scan)"},
        // getopt_long would take "--cat" for "--catalogue"; a later "--category" would then
        // break every script that relied on it.
        ReadCase{"BeginningOfAName",
                 {"batch", "--cat", "c"},
                 "error: unknown option \"--cat\" for batch (batch)"},
        ReadCase{
            "ValueMissing", {"batch", "--write"}, "error: option --write needs a value (batch)"},
        ReadCase{"ShortValueMissing", {"search", "-l"}, "error: option -l needs a value (search)"},
        ReadCase{"ValueForAFlag",
                 {"scan", "--quiet=yes", "d"},
                 "error: option --quiet takes no value (scan)"},
        ReadCase{"FolderMissing", {"scan"}, "error: scan needs DIR (scan)"},
        // "-q" is an option, never a folder.
        ReadCase{"OnlyAnOption", {"scan", "-q"}, "error: scan needs DIR (scan)"},
        ReadCase{"TwoFolders", {"scan", "a", "b"}, "error: unexpected argument \"b\" (scan)"},
        ReadCase{"LabelMissing",
                 {"search", "--read", "-l"},
                 "error: search needs --label NAME, --glob PATTERN or --regex PATTERN (search)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Operands are handed over in their place, also where POSIXLY_CORRECT would stop getopt at the
// first one.
TEST(OptionsTest, OptionsAfterTheOperandUnderPosixlyCorrect) {
    ::setenv("POSIXLY_CORRECT", "1", 1);
    const std::string read = Read({"scan", "d", "-q"});
    ::unsetenv("POSIXLY_CORRECT");
    EXPECT_EQ(read, "scan [d] +quiet");
}

// The program itself: a folder whose name begins with '-' after "--", and the usage error with
// its status and the command's usage line.
TEST(OptionsTest, TheProgramTakesAFolderThatBeginsWithADash) {
    test::TempDir dir;
    dir.Write("-q/a_labels.xml", "<mijnlabels/>");
    const test::TProgramRun listed =
        test::RunProgram({{"scan", "-0", "--", "-q"}, dir.Path(), dir.PathOf("config")});
    EXPECT_TRUE(listed.exited);
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, std::string("-q/a_labels.xml") + '\0');

    const test::TProgramRun refused =
        test::RunProgram({{"scan", "-q"}, dir.Path(), dir.PathOf("config")});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err,
              "gleanor-cli: scan needs DIR\nusage: gleanor-cli scan [--null] [--quiet] DIR\n");
    EXPECT_EQ(refused.out, "");
}

// The help and the version are output too: lost on a full device, they are a failure.
TEST(OptionsTest, HelpThatCannotBeWrittenIsAFailure) {
    test::TempDir dir;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"-V"}, {"batch", "-h"}}) {
        SCOPED_TRACE(args.front());
        const test::TProgramRun run =
            test::RunProgram({args, dir.Path(), dir.PathOf("config"), "/dev/full"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err,
                  "gleanor-cli: cannot write to standard output: No space left on device\n");
    }
}

}  // namespace
}  // namespace gleanor::cli
