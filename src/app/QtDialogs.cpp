#include "app/QtDialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QUrl>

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

QString TQtDialogs::TypedSaveName(const QFileDialog& box) {
    // Only Qt's own dialog has this field; a native dialog returns the name as it was typed.
    const auto* field = box.findChild<const QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!field) return QString();
    const QString text = field->text();
    // Qt's dialog reads "a" "b" as a list of names, so a name holding a double quote (the label
    // quote_"Q" proposes Results_quote_"Q".xml) came back as "Q". A save takes one name: the
    // text as typed, in the folder shown. Only one name wholly in quotes is left to Qt, which
    // takes off the quotes as a user who typed them expects.
    const bool oneQuotedName = text.size() >= 2 && text.startsWith(QLatin1Char('"')) &&
                               text.endsWith(QLatin1Char('"')) && text.count(QLatin1Char('"')) == 2;
    if (!text.contains(QLatin1Char('"')) || oneQuotedName) return QString();
    return box.directory().absoluteFilePath(text);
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
    if (save) {
        const QString typed = TypedSaveName(box);
        if (!typed.isEmpty()) dialog.FileName = QDir::toNativeSeparators(typed);
    }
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

void TQtDialogs::ShowWarning(const QString& title, const QString& message) {
    QMessageBox box(QMessageBox::Warning, title, message, QMessageBox::Ok, parent_);
    box.exec();
}

void TQtDialogs::ShowApplicationError(const QString& kind, const QString& message) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"),
                    kind + QStringLiteral(": ") + message, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

bool TQtDialogs::OpenFile(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace gleanor
