// The program entry: the application, the main window with the system's dialogs, and the report
// of an error that ends the start-up.

#include <QApplication>
#include <iostream>
#include <memory>

#include "app/QtDialogs.h"
#include "app/mainGleanor.h"
#include "documents/Errors.h"

// The icons live in a static library; their registration must be asked for by name, from the
// global namespace.
static void InitResources() { Q_INIT_RESOURCE(gleanor); }

namespace {

int ReportStartUpError(gleanor::IDialogs& dialogs, const char* kind, const char* message) {
    std::cerr << "Application Error: " << kind << ": " << message << std::endl;
    dialogs.ShowApplicationError(QString::fromUtf8(kind), QString::fromUtf8(message));
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Gleanor"));
    InitResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/gleanor.svg")));

    gleanor::TQtDialogs dialogs;
    std::unique_ptr<gleanor::TformGleanor> form;
    try {
        form = std::make_unique<gleanor::TformGleanor>(dialogs);
    } catch (const gleanor::Error& e) {
        return ReportStartUpError(dialogs, e.kind(), e.what());
    } catch (const std::exception& e) {
        return ReportStartUpError(dialogs, "Exception", e.what());
    } catch (...) {
        return ReportStartUpError(dialogs, "Exception", "Unknown error");
    }
    dialogs.SetParent(form.get());
    form->show();
    return app.exec();
}
