/*
 * Plays the user in tests: answers are queued beforehand, and each file or folder dialog opened
 * takes one from the front, in the order they were scripted. A dialog is recorded before its
 * answer is taken, so the record shows what the window proposed, even when no answer was left.
 * Message boxes need no answer; their texts pile up in lists until a test takes them.
 */
#include "gui/ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace gleanor::test {

namespace {
const char* KindName(TScriptedDialogs::Kind kind) {
    switch (kind) {
        case TScriptedDialogs::Kind::Folder:
            return "folder";
        case TScriptedDialogs::Kind::Open:
            return "open";
        case TScriptedDialogs::Kind::Save:
            return "save";
    }
    return "?";
}
}  // namespace

void TScriptedDialogs::Confirm(Kind kind, const QString& path) {
    answers_.push_back({kind, true, path});
}

void TScriptedDialogs::Cancel(Kind kind) { answers_.push_back({kind, false, QString()}); }

// Both failures are non-fatal and answer "cancel", so the window's code can run on to its end. An
// answer of the wrong kind has already been removed by then and is not offered to the next dialog.
TScriptedDialogs::Answer TScriptedDialogs::Next(Kind kind) {
    if (answers_.empty()) {
        ADD_FAILURE() << "a " << KindName(kind) << " dialog was opened without a scripted answer";
        return {kind, false, QString()};
    }
    Answer answer = answers_.front();
    answers_.pop_front();
    if (answer.kind != kind) {
        ADD_FAILURE() << "a " << KindName(kind) << " dialog was opened where the script expected a "
                      << KindName(answer.kind) << " dialog";
        return {kind, false, QString()};
    }
    return answer;
}

// Cancelling empties the caller's folder, unlike the file dialogs, which leave the file name as it
// was.
bool TScriptedDialogs::SelectDirectory(const QString& caption, QString& folder) {
    calls_.push_back({Kind::Folder, caption, folder, QString(), 0, QString()});
    const Answer answer = Next(Kind::Folder);
    folder = answer.confirm ? answer.path : QString();
    return answer.confirm;
}

bool TScriptedDialogs::File(Kind kind, TFileDialoog& dialog) {
    calls_.push_back(
        {kind, QString(), dialog.InitialDir, dialog.Filter, dialog.FilterIndex, dialog.FileName});
    const Answer answer = Next(kind);
    if (answer.confirm) dialog.FileName = answer.path;
    return answer.confirm;
}

bool TScriptedDialogs::ExecuteOpen(TFileDialoog& dialog) { return File(Kind::Open, dialog); }

bool TScriptedDialogs::ExecuteSave(TFileDialoog& dialog) { return File(Kind::Save, dialog); }

void TScriptedDialogs::ShowError(const QString& message) { errors_ << message; }

void TScriptedDialogs::ShowApplicationError(const QString& kind, const QString& message) {
    applicationErrors_ << kind + QStringLiteral(": ") + message;
}

void TScriptedDialogs::ShowWarning(const QString& title, const QString& message) {
    warnings_ << title + QStringLiteral(": ") + message;
}

bool TScriptedDialogs::OpenFile(const QString& path) {
    opened << path;
    return opens;
}

// Swapping with an empty list hands over the messages and clears them in one step, so a second
// call gives nothing.
QStringList TScriptedDialogs::TakeWarnings() {
    QStringList taken;
    taken.swap(warnings_);
    return taken;
}

QStringList TScriptedDialogs::TakeApplicationErrors() {
    QStringList taken;
    taken.swap(applicationErrors_);
    return taken;
}

QStringList TScriptedDialogs::TakeErrors() {
    QStringList taken;
    taken.swap(errors_);
    return taken;
}

}  // namespace gleanor::test
