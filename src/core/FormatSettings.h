#pragma once
// Process-wide text formats, set once at start-up; later date and number texts use them.

#include <string>

namespace gleanor {

struct TFormatSettings {
    char DateSeparator = '/';
    char ThousandSeparator = ',';
    char DecimalSeparator = '.';
    std::string ShortDateFormat = "dd/mm/yyyy";  // tokens: d, dd, m, mm, yy, yyyy; '/' = separator
};

// The program's formats (start-up sets them; they start as the neutral defaults above).
TFormatSettings& FormatSettings();

// Start-up step: date separator "-", thousands ",", decimal ".", short date "dd-mm-yyyy".
void SetProgramFormats();

// A date as text in the short date format (5 March 2025 gives 05-03-2025 after SetProgramFormats).
std::string FormatShortDate(int year, int month, int day);

// Today's local date in the short date format.
std::string TodayShortDate();

}  // namespace gleanor
