#pragma once
// Everything modal the window asks of the user, behind one small interface, so that tests can
// answer from a script and the program uses the system's dialogs.

#include <QString>

namespace gleanor {

// The fields of a file-open or file-save dialog, kept by the window between showings.
struct TFileDialoog {
    // Filter list in the form "Name|*.ext|Name|*.ext".
    QString Filter;
    // The selected filter, counted from 1.
    int FilterIndex = 1;
    // The preset file name; after a confirmation the chosen file's full path.
    QString FileName;
    // The folder the dialog starts in ("" lets the system choose).
    QString InitialDir;
};

// The modal dialogs and message boxes of the program.
class IDialogs {
public:
    virtual ~IDialogs() = default;

    // Folder picker titled `caption`, opened in `folder` when it names an existing folder. On
    // confirmation returns true with the chosen folder's full path in `folder` (no trailing
    // delimiter except for a root); on cancel returns false and empties `folder`.
    virtual bool SelectDirectory(const QString& caption, QString& folder) = 0;
    // File-open dialog; on confirmation returns true with the full path in dialog.FileName and
    // the chosen filter in dialog.FilterIndex; on cancel returns false and changes nothing.
    virtual bool ExecuteOpen(TFileDialoog& dialog) = 0;
    // File-save dialog (no overwrite question, no default extension); as ExecuteOpen.
    virtual bool ExecuteSave(TFileDialoog& dialog) = 0;
    // Modal box titled "Error" with the message and one OK button.
    virtual void ShowError(const QString& message) = 0;
    // Task-modal box titled "Application Error" naming the kind of error and its message.
    virtual void ShowApplicationError(const QString& kind, const QString& message) = 0;
    // Modal warning box titled `title` with the message and one OK button: work that ended but
    // passed something over.
    virtual void ShowWarning(const QString& title, const QString& message) = 0;
    // Opens the file at `path` with the desktop's default application for it; false when none
    // could be started.
    virtual bool OpenFile(const QString& path) = 0;
};

}  // namespace gleanor
