#include "core/LocaleName.h"

namespace gleanor {

std::string LocaleFromEnvironment(const char* lcAll, const char* lcCollate, const char* lang) {
    for (const char* value : {lcAll, lcCollate, lang}) {
        if (value && *value) return value;
    }
    return "C";
}

std::string IcuLocaleId(const std::string& posixName) {
    const std::string base = posixName.substr(0, posixName.find_first_of(".@"));
    // The C locale compares bytes; we want a linguistic order everywhere, so it maps to root.
    if (base.empty() || base == "C" || base == "POSIX") return "root";
    return base;
}

}  // namespace gleanor
