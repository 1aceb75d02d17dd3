#pragma once
// How the user's locale for text comparison is found: the POSIX environment variables, turned
// into an ICU locale id.

#include <string>

namespace gleanor {

// The collation locale POSIX would use: the first non-empty of LC_ALL, LC_COLLATE and LANG
// (pass null for an unset variable); "C" when none is set.
std::string LocaleFromEnvironment(const char* lcAll, const char* lcCollate, const char* lang);

// The ICU locale id for a POSIX locale name: codeset (".UTF-8") and modifier ("@euro") removed;
// "", "C" and "POSIX" give "root".
std::string IcuLocaleId(const std::string& posixName);

}  // namespace gleanor
