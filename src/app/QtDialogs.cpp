#include "app/QtDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace gleanor {

bool TQtDialogs::SelectDirectory(const QString& caption, QString& folder) {
    const QString start = QFileInfo(folder).isDir() ? folder : QString();
    const QString chosen = QFileDialog::getExistingDirectory(parent_, caption, start);
    if (chosen.isEmpty()) {
        folder.clear();
        return false;
    }
    // QFileDialog gives no trailing delimiter except for the root, as the program expects.
    folder = QDir::toNativeSeparators(chosen);
    return true;
}

QStringList TQtDialogs::NameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return filters;
}

bool TQtDialogs::Execute(TFileDialoog& dialog, bool save) {
    QFileDialog box(parent_);
    box.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    box.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save) box.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = NameFilters(dialog.Filter);
    box.setNameFilters(filters);
    if (dialog.FilterIndex >= 1 && dialog.FilterIndex <= filters.size()) {
        box.selectNameFilter(filters[dialog.FilterIndex - 1]);
    }
    if (!dialog.InitialDir.isEmpty()) box.setDirectory(dialog.InitialDir);
    if (!dialog.FileName.isEmpty()) box.selectFile(dialog.FileName);
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) return false;
    dialog.FileName = QDir::toNativeSeparators(box.selectedFiles().first());
    const auto chosenFilter = filters.indexOf(box.selectedNameFilter());
    if (chosenFilter >= 0) dialog.FilterIndex = static_cast<int>(chosenFilter) + 1;
    return true;
}

bool TQtDialogs::ExecuteOpen(TFileDialoog& dialog) { return Execute(dialog, false); }

bool TQtDialogs::ExecuteSave(TFileDialoog& dialog) { return Execute(dialog, true); }

void TQtDialogs::ShowError(const QString& message) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), message, QMessageBox::Ok,
                    parent_);
    box.exec();
}

void TQtDialogs::ShowApplicationError(const QString& kind, const QString& message) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"),
                    kind + QStringLiteral(": ") + message, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

}  // namespace gleanor
