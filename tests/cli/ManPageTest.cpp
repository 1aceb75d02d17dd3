// The man page against the option table and --help: the same usage lines, every option in the
// same forms with the commands that take it, the same exit statuses.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "cli/Options.h"
#include "support/TestSupport.h"

namespace gleanor::cli {
namespace {

// A paragraph of the page as text: its tag (.TP) and what follows it.
struct TBlock {
    std::string tag;
    std::string text;
};

// Blanks of any kind and number as one blank, none at the ends.
std::string Squeezed(const std::string& text) {
    std::string squeezed;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\t';
        if (blank && (squeezed.empty() || squeezed.back() == ' ')) continue;
        squeezed += blank ? ' ' : c;
    }
    if (!squeezed.empty() && squeezed.back() == ' ') squeezed.pop_back();
    return squeezed;
}

// The text of a line of roff: the escapes this page uses, as they print.
std::string Printed(const std::string& roff) {
    static const std::vector<std::pair<std::string, std::string>> escapes = {
        {"\\-", "-"},    {"\\fB", ""},    {"\\fI", ""}, {"\\fR", ""}, {"\\fP", ""}, {"\\(lq", "\""},
        {"\\(rq", "\""}, {"\\(dq", "\""}, {"\\&", ""},  {"\\c", ""},  {"\\e", "\\"}};
    std::string text;
    for (std::size_t i = 0; i < roff.size();) {
        bool replaced = false;
        for (const auto& [from, to] : escapes) {
            if (roff.compare(i, from.size(), from) == 0) {
                text += to;
                i += from.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) text += roff[i++];
    }
    return text;
}

// The arguments of a macro line, a quoted one as one.
std::vector<std::string> Arguments(const std::string& line) {
    std::vector<std::string> args;
    for (std::size_t i = 0; i < line.size();) {
        if (line[i] == ' ') {
            ++i;
        } else if (line[i] == '"') {
            const std::size_t end = line.find('"', i + 1);
            args.push_back(line.substr(i + 1, end - i - 1));
            i = end == std::string::npos ? line.size() : end + 1;
        } else {
            const std::size_t end = std::min(line.find(' ', i), line.size());
            args.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return args;
}

// The page's sections by name, each as its paragraphs; a line break (.br) also ends one.
std::map<std::string, std::vector<TBlock>> ReadManPage(const std::string& path) {
    std::map<std::string, std::vector<TBlock>> sections;
    std::vector<TBlock>* section = nullptr;
    bool tagNext = false;
    std::istringstream lines(test::ReadFile(path));
    const auto add = [&](const std::string& text) {
        if (!section) return;
        if (tagNext) {
            section->push_back({text, ""});
            tagNext = false;
            return;
        }
        if (section->empty()) section->push_back({});
        std::string& into = section->back().text;
        into += (into.empty() ? "" : " ") + text;
    };
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] != '.') {
            add(Printed(line));
            continue;
        }
        const std::size_t blank = line.find(' ');
        const std::string macro = line.substr(1, blank == std::string::npos ? blank : blank - 1);
        const std::vector<std::string> args =
            Arguments(blank == std::string::npos ? "" : line.substr(blank + 1));
        if (macro == "SH") {
            std::string name;
            for (const std::string& arg : args) name += (name.empty() ? "" : " ") + arg;
            section = &sections[name];
        } else if (macro == "TP") {
            tagNext = true;
        } else if (macro == "br" || macro == "PP" || macro == "IP") {
            if (section) section->push_back({});
        } else if (macro == "B" || macro == "I") {
            std::string text;
            for (const std::string& arg : args) text += (text.empty() ? "" : " ") + arg;
            add(Printed(text));
        } else if (macro.size() == 2 && std::string("BIR").find(macro[0]) != std::string::npos &&
                   std::string("BIR").find(macro[1]) != std::string::npos) {
            std::string text;  // alternating fonts: the arguments run together
            for (const std::string& arg : args) text += arg;
            add(Printed(text));
        }
    }
    return sections;
}

class ManPageTest : public ::testing::Test {
protected:
    std::map<std::string, std::vector<TBlock>> page = ReadManPage(GLEANOR_CLI_MAN_PAGE);
};

TEST_F(ManPageTest, SynopsisIsTheUsage) {
    std::vector<std::string> synopsis;
    for (const TBlock& block : page["SYNOPSIS"]) {
        if (!block.text.empty()) synopsis.push_back(Squeezed(block.text));
    }
    std::vector<std::string> usage;
    for (const TCommandSpec& command : CommandTable()) {
        usage.push_back(Squeezed(UsageLine(command.name)));
    }
    usage.push_back(Squeezed(UsageLine("")));
    EXPECT_EQ(synopsis, usage);
}

// Every option of the table, in its forms, with the commands that take it; and no other.
TEST_F(ManPageTest, OptionsAreTheTablesWithTheirCommands) {
    std::vector<std::string> listed;
    std::map<std::string, std::string> texts;
    for (const TBlock& block : page["OPTIONS"]) {
        if (block.tag.empty()) continue;
        listed.push_back(block.tag);
        texts[block.tag] = block.text;
    }
    std::vector<std::string> table;
    for (const TOptionSpec& option : OptionTable()) {
        const std::string form = OptionForm(option);
        table.push_back(form);
        // An option of some commands says which; one the program takes too needs no list.
        std::string commands;
        for (const TCommandSpec& command : CommandTable()) {
            if (option.places & command.place) {
                commands += (commands.empty() ? "(" : ", ") + std::string(command.name);
            }
        }
        if (!(option.places & kProgram)) {
            EXPECT_EQ(texts[form].substr(0, commands.size() + 1), commands + ")") << form;
        } else {
            EXPECT_NE(texts[form].substr(0, 1), "(") << form;
        }
    }
    EXPECT_EQ(listed, table);
}

// --help lists, for the program and every command, the forms the man page lists for them.
TEST_F(ManPageTest, HelpListsTheSameForms) {
    std::set<std::string> inPage;
    for (const TBlock& block : page["OPTIONS"]) inPage.insert(block.tag);
    std::vector<std::pair<std::string, unsigned>> places = {{"", kProgram}};
    for (const TCommandSpec& command : CommandTable())
        places.push_back({command.name, command.place});
    for (const auto& [command, place] : places) {
        SCOPED_TRACE(command);
        std::ostringstream out;
        std::ostringstream err;
        TCliIo io{out, err};
        std::vector<std::string> args;
        if (!command.empty()) args.push_back(command);
        args.push_back("--help");
        ASSERT_EQ(RunCli(args, io), kOk);
        EXPECT_EQ(out.str().rfind("usage: ", 0), 0u);
        std::istringstream lines(out.str());
        std::vector<std::string> inHelp;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("  -", 0) == 0) inHelp.push_back(line.substr(2, line.find("  ", 2) - 2));
        }
        std::vector<std::string> expected;
        for (const TOptionSpec& option : OptionTable()) {
            if (option.places & place) expected.push_back(OptionForm(option));
        }
        EXPECT_EQ(inHelp, expected);
        for (const std::string& form : inHelp) EXPECT_TRUE(inPage.count(form)) << form;
    }
}

TEST_F(ManPageTest, ExitStatusListsEveryStatus) {
    std::set<std::string> listed;
    for (const TBlock& block : page["EXIT STATUS"]) {
        std::istringstream numbers(block.tag);
        for (std::string number; std::getline(numbers, number, ',');)
            listed.insert(Squeezed(number));
    }
    listed.erase("");
    std::set<std::string> statuses;
    for (const int status :
         {kOk, kFailed, kUsage, kFindings, kSkipped, kInterrupted, kTerminated}) {
        statuses.insert(std::to_string(status));
    }
    EXPECT_EQ(listed, statuses);
}

}  // namespace
}  // namespace gleanor::cli
