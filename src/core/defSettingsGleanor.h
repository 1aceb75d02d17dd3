#pragma once
// The settings store: the settings document and the values read from it, kept for the whole run,
// and where the settings file lives.

#include <string>

#include "documents/xmlSettingsGleanor.h"

namespace gleanor {

struct TSettingsStore {
    // The settings document, loaded or created at start-up; the only copy held.
    xml::settings::IXMLInvoerType settingsDoc;
    // Folder of the settings file, with a trailing delimiter.
    std::string settingsDir;
    // Name of the settings file, "gleanorsetting.xml".
    std::string settingsFileName;
    // settingsDir followed by settingsFileName.
    std::string settingsPath;
    // Program title as last read.
    std::string progTitle;
    // Description as last read.
    std::string progDescription;
    // `fn_results` as last read.
    std::string fnResults;
    // The catalogue path: as last read, or as last chosen by the user.
    std::string fnAvailableLabels;
};

// A new settings document (NewInvoer).
xml::settings::IXMLInvoerType NewSettings();
// The settings file at `path` (LoadInvoer); throws the document component's errors.
xml::settings::IXMLInvoerType LoadSettings(const std::string& path);

// The settings folder: the user's configuration folder with a delimiter, "Gleanor" and a
// delimiter. When the system reports no such folder the folder part is empty.
std::string SettingsFolder();

// Sets the store's location to the settings file in SettingsFolder(), or to `file` when given.
void SetSettingsLocation(TSettingsStore& store, const std::string& file = std::string());

}  // namespace gleanor
