/*
 * Creates or loads the settings document and works out where its file lives, either in the user's
 * configuration folder or at a path the caller gives.
 */
#include "core/defSettingsGleanor.h"

#include <QStandardPaths>

#include "core/Paths.h"

namespace gleanor {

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

void SetSettingsLocation(TSettingsStore& store, const std::string& file) {
    if (file.empty()) {
        store.settingsDir = SettingsFolder();
        store.settingsFileName = "gleanorsetting.xml";
    } else {
        const std::string name = ExtractFileName(file);
        // What precedes the name is kept with its delimiter: "/tmp/a/my.xml" is 13 characters,
        // less 6 for "my.xml", leaving "/tmp/a/". A bare file name leaves the folder empty, so the
        // path is relative to the current directory.
        store.settingsDir = file.substr(0, file.size() - name.size());
        store.settingsFileName = name;
    }
    store.settingsPath = store.settingsDir + store.settingsFileName;
}

}  // namespace gleanor
