#pragma once
// The command line's commands and options, each declared once. The parser, the usage lines and
// every --help are made from these tables; a test holds the man page to them.

#include <map>
#include <string>
#include <vector>

namespace gleanor::cli {

// Where an option may be given: before any command, or after one of the commands. Bits, so
// that one option can belong to several.
enum TPlace : unsigned {
    kProgram = 1u << 0,  // gleanor-cli --version
    kScan = 1u << 1,
    kSearch = 1u << 2,
    kBatch = 1u << 3,
    kIndex = 1u << 4,
    kOverview = 1u << 5,
    kCheck = 1u << 6,
};

// One option.
struct TOptionSpec {
    char shortName;         // the letter of -x
    const char* longName;   // the name of --name
    const char* valueName;  // what the value is called (DIR), or nullptr when it takes none
    unsigned places;        // TPlace bits: where it may be given
    unsigned requiredIn;    // TPlace bits: the commands that cannot do without it
    const char* help;       // what it does, for --help
};

// One command.
struct TCommandSpec {
    const char* name;                // "scan"
    TPlace place;                    // its bit
    const char* operand;             // what its one operand is called ("DIR"), or nullptr for none
    const char* summary;             // one line for the program's --help
    const char* description;         // the paragraph that opens its --help
    std::vector<const char*> notes;  // the paragraphs after its options
};

// Every option, in the order usage lines and --help list them.
const std::vector<TOptionSpec>& OptionTable();
// Every command, in the order the program's --help lists them.
const std::vector<TCommandSpec>& CommandTable();

// An option as --help and the man page list it: "-r, --read DIR".
std::string OptionForm(const TOptionSpec& option);
// The usage line of a command (without "usage: "), wrapped under its start as needed, such as
// "gleanor-cli scan [--null] [--quiet] DIR"; for "" the program's own line.
std::string UsageLine(const std::string& command);
// The usage lines of every command and of the program, after "usage: ".
std::string UsageText();
// The whole --help of a command, or of the program for "".
std::string HelpText(const std::string& command);

// What the command line asks for.
struct TArguments {
    std::string command;                         // "" when only program options were given
    std::vector<std::string> operands;           // in their order
    std::map<std::string, std::string> options;  // the values given, by long name ("--read")
    std::vector<std::string> labels;             // every --label, in order
    bool help = false;
    bool version = false;
    bool quiet = false;
    bool null = false;
    bool skipUnreadable = false;
    bool noIndex = false;
};

// A command line that cannot be understood: what is wrong, and the command it was for ("" when
// none was known).
struct TUsageError {
    std::string message;
    std::string command;
};

// Reads the arguments after the program's name: program options, then a command, its options
// and operands in any order. "--" ends the options; an option that takes a value takes the next
// argument whatever it begins with ("--read -q" reads the folder "-q"), or the text after "=" in
// the same argument ("--read=DIR", "-rDIR"). Short flags may be grouped ("-q0"). Long names
// must be given whole. Raises TUsageError. Not reentrant (it uses getopt_long).
TArguments ParseArguments(const std::vector<std::string>& args);

}  // namespace gleanor::cli
