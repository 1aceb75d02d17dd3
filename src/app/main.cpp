// The program entry: the application, the main window with the system's dialogs, and exit
// status 1 when the start-up fails.

#include <QApplication>
#include <iostream>

#include "app/QtDialogs.h"
#include "app/StartUp.h"

// The icons live in a static library; their registration must be asked for by name, from the
// global namespace.
static void InitResources() { Q_INIT_RESOURCE(gleanor); }

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Gleanor"));
    InitResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/gleanor.svg")));

    gleanor::TQtDialogs dialogs;
    const auto form = gleanor::CreateMainWindow(dialogs, std::cerr);
    if (!form) return 1;
    dialogs.SetParent(form.get());
    form->show();
    return app.exec();
}
