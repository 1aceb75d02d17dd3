#pragma once
// The dialogs of the program as the system's: QFileDialog and QMessageBox.

#include <QStringList>

#include "app/Dialogs.h"

class QFileDialog;
class QWidget;

namespace gleanor {

class TQtDialogs : public IDialogs {
public:
    // Dialogs parented to `parent` once it is set (none before the window exists).
    explicit TQtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    // The window the dialogs belong to.
    void SetParent(QWidget* parent) { parent_ = parent; }

    bool SelectDirectory(const QString& caption, QString& folder) override;
    bool ExecuteOpen(TFileDialoog& dialog) override;
    bool ExecuteSave(TFileDialoog& dialog) override;
    void ShowError(const QString& message) override;
    void ShowApplicationError(const QString& kind, const QString& message) override;
    void ShowWarning(const QString& title, const QString& message) override;
    bool OpenFile(const QString& path) override;

    // "Name|*.ext|..." as Qt name filters ("Name (*.ext)").
    static QStringList NameFilters(const QString& filter);
    // The file a save dialog that was just accepted names when its typed name holds a double
    // quote, taken as typed in the folder shown; "" when Qt's own answer stands.
    static QString TypedSaveName(const QFileDialog& box);

private:
    bool Execute(TFileDialoog& dialog, bool save);

    QWidget* parent_;
};

}  // namespace gleanor
