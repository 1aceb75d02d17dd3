#include "app/StartUp.h"

#include <exception>
#include <string>

#include "core/ErrorBoxText.h"
#include "documents/Errors.h"

namespace gleanor {

namespace {

void Report(IDialogs& dialogs, std::ostream& err, const char* kind, const std::string& message,
            const std::string& file = std::string()) {
    // The settings file (or folder) the user must mend or move, as every other load error names
    // the file it concerns.
    const std::string text = file.empty() ? message : message + "\n" + DisplayText(file);
    err << "Application Error: " << kind << ": " << text << std::endl;
    dialogs.ShowApplicationError(QString::fromUtf8(kind), QString::fromStdString(text));
}

}  // namespace

std::unique_ptr<TformGleanor> CreateMainWindow(IDialogs& dialogs, std::ostream& err) {
    try {
        return std::make_unique<TformGleanor>(dialogs);
    } catch (const Error& e) {
        Report(dialogs, err, e.kind(), e.what(), e.file());
    } catch (const std::exception& e) {
        Report(dialogs, err, "Exception", e.what());
    } catch (...) {
        Report(dialogs, err, "Exception", "Unknown error");
    }
    return nullptr;
}

}  // namespace gleanor
