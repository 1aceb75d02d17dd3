#include "app/StartUp.h"

#include <exception>

#include "documents/Errors.h"

namespace gleanor {

namespace {

void Report(IDialogs& dialogs, std::ostream& err, const char* kind, const char* message) {
    err << "Application Error: " << kind << ": " << message << std::endl;
    dialogs.ShowApplicationError(QString::fromUtf8(kind), QString::fromUtf8(message));
}

}  // namespace

std::unique_ptr<TformGleanor> CreateMainWindow(IDialogs& dialogs, std::ostream& err) {
    try {
        return std::make_unique<TformGleanor>(dialogs);
    } catch (const Error& e) {
        Report(dialogs, err, e.kind(), e.what());
    } catch (const std::exception& e) {
        Report(dialogs, err, "Exception", e.what());
    } catch (...) {
        Report(dialogs, err, "Exception", "Unknown error");
    }
    return nullptr;
}

}  // namespace gleanor
