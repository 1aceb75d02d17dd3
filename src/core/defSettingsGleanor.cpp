#include "core/defSettingsGleanor.h"

#include <QStandardPaths>

#include "core/Paths.h"

namespace gleanor {

xml::settings::IXMLInvoerType settingsDoc;
std::string settingsDir;
std::string settingsFileName;
std::string settingsPath;
std::string progTitle;
std::string progDescription;
std::string fnResults;
std::string fnAvailableLabels;

xml::settings::IXMLInvoerType NewSettings() { return xml::settings::NewInvoer(); }

xml::settings::IXMLInvoerType LoadSettings(const std::string& path) {
    return xml::settings::LoadInvoer(path);
}

std::string SettingsFolder() {
    // $XDG_CONFIG_HOME or ~/.config: the per-user folder that persists between runs.
    const std::string base =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString();
    return IncludeTrailingDelimiter(IncludeTrailingDelimiter(base) + "Gleanor");
}

void SetSettingsLocation() {
    settingsDir = SettingsFolder();
    settingsFileName = "gleanorsetting.xml";
    settingsPath = settingsDir + settingsFileName;
}

void ResetSettingsStore() {
    settingsDoc.reset();
    settingsDir.clear();
    settingsFileName.clear();
    settingsPath.clear();
    progTitle.clear();
    progDescription.clear();
    fnResults.clear();
    fnAvailableLabels.clear();
}

}  // namespace gleanor
