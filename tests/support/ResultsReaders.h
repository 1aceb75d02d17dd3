#pragma once
// Reading the files an export writes back, with readers of our own and Qt's XML reader, and the
// texts a results document should give back. Shared by the tests and the export's fuzz target,
// so free of any test framework: a file that breaks the rules raises std::runtime_error saying
// how.

#include <string>
#include <string_view>
#include <vector>

namespace gleanor::test {

// A text file as a spreadsheet reads it: a byte-order mark first; fields separated by tabs,
// every line ended by CR LF; a field that starts with a double quote runs to the next lone quote,
// a doubled quote inside standing for one.
std::vector<std::vector<std::string>> ReadTextFile(std::string_view bytes);

// One `bestand` of a results document as read: its attributes and texts.
struct ReadHit {
    std::string startrij, eindrij, starttijd, eindtijd, filenaam, tekst;
};

// A results document as an XML reader gets it.
struct ReadResults {
    std::string datum, found, naam;
    std::vector<ReadHit> hits;
    bool resultaten = false;  // whether the element is present
};

// Reads a results document with Qt's XML reader; raises when it is not well-formed.
ReadResults ReadResultsDocument(const std::string& bytes);

// What a well-formed document carries for `bytes`: each maximal invalid UTF-8 subpart, control
// characters but tab, LF and CR, U+FFFE and U+FFFF as U+FFFD (worked out with ICU).
std::string WellFormedText(std::string_view bytes);

}  // namespace gleanor::test
