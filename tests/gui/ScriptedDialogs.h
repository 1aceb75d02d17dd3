#pragma once
// Dialogs for tests: every dialog is answered from a script ("confirm with this path" or
// "cancel") and every call is recorded. A dialog that was not scripted fails the test.

#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

#include "app/Dialogs.h"

namespace gleanor::test {

class TScriptedDialogs : public IDialogs {
public:
    enum class Kind { Folder, Open, Save };

    // One dialog shown, as the window prepared it.
    struct Call {
        Kind kind;
        QString caption;      // folder picker only
        QString startFolder;  // folder picker: the start folder; file dialogs: InitialDir
        QString filter;
        int filterIndex = 0;
        QString fileName;  // the preset file name
    };

    // The next dialog must be of this kind; it is confirmed with `path`.
    void Confirm(Kind kind, const QString& path);
    // The next dialog must be of this kind; it is cancelled.
    void Cancel(Kind kind);

    bool SelectDirectory(const QString& caption, QString& folder) override;
    bool ExecuteOpen(TFileDialoog& dialog) override;
    bool ExecuteSave(TFileDialoog& dialog) override;
    void ShowError(const QString& message) override;
    void ShowApplicationError(const QString& kind, const QString& message) override;
    void ShowWarning(const QString& title, const QString& message) override;
    // Records the path and answers as `opens` says.
    bool OpenFile(const QString& path) override;

    // The files asked to be opened with the desktop's application, in order.
    QStringList opened;
    // Whether OpenFile reports that an application was started.
    bool opens = true;

    // The dialogs shown so far.
    const std::vector<Call>& Calls() const { return calls_; }
    // The messages of the "Error" boxes shown since the last call, which forgets them.
    QStringList TakeErrors();
    // Messages of "Error" boxes nobody took yet.
    const QStringList& PendingErrors() const { return errors_; }
    // The "Application Error" boxes shown since the last call ("kind: message"), which forgets
    // them.
    QStringList TakeApplicationErrors();
    // "Application Error" boxes nobody took yet.
    const QStringList& PendingApplicationErrors() const { return applicationErrors_; }
    // The warning boxes shown since the last call ("title: message"), which forgets them.
    QStringList TakeWarnings();
    // Warning boxes nobody took yet.
    const QStringList& PendingWarnings() const { return warnings_; }
    // Number of scripted answers not used yet.
    std::size_t UnusedAnswers() const { return answers_.size(); }

private:
    struct Answer {
        Kind kind;
        bool confirm;
        QString path;
    };
    // The next answer, which must be of `kind`; a failure and "cancel" when there is none.
    Answer Next(Kind kind);
    bool File(Kind kind, TFileDialoog& dialog);

    std::deque<Answer> answers_;
    std::vector<Call> calls_;
    QStringList errors_;
    QStringList applicationErrors_;
    QStringList warnings_;
};

}  // namespace gleanor::test
