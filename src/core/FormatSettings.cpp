/*
 * Keeps one set of formats for the process and builds short dates from it. The settings are read
 * afresh on each call, so SetProgramFormats affects only the texts made after it.
 */
#include "core/FormatSettings.h"

#include <QDate>

namespace gleanor {

TFormatSettings& FormatSettings() {
    static TFormatSettings settings;
    return settings;
}

void SetProgramFormats() {
    auto& f = FormatSettings();
    f.DateSeparator = '-';
    f.ThousandSeparator = ',';
    f.DecimalSeparator = '.';
    f.ShortDateFormat = "dd-mm-yyyy";
}

std::string FormatShortDate(int year, int month, int day) {
    const std::string& format = FormatSettings().ShortDateFormat;
    std::string out;
    auto twoDigits = [&out](int v) {
        out += static_cast<char>('0' + (v / 10) % 10);
        out += static_cast<char>('0' + v % 10);
    };
    // Each pass takes one run of a repeated character as a token: with separator '-', "d/m/yy"
    // turns 5 March 2025 into 5-3-25.
    for (std::size_t i = 0; i < format.size();) {
        const char c = format[i];
        std::size_t run = 1;
        while (i + run < format.size() && format[i + run] == c) ++run;
        if (c == 'd' || c == 'm') {
            const int v = c == 'd' ? day : month;
            if (run >= 2)
                twoDigits(v);
            else
                out += std::to_string(v);
        } else if (c == 'y') {
            // Three or more y's give the whole year, unpadded; one or two give its last two
            // digits.
            if (run >= 3)
                out += std::to_string(year);
            else
                twoDigits(year % 100);
        } else if (c == '/') {
            out.append(run, FormatSettings().DateSeparator);
        } else {
            // A literal '-' in the format is copied here, whatever DateSeparator holds.
            out.append(run, c);
        }
        i += run;
    }
    return out;
}

std::string TodayShortDate() {
    const QDate today = QDate::currentDate();
    return FormatShortDate(today.year(), today.month(), today.day());
}

}  // namespace gleanor
