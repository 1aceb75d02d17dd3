/*
 * Lets tests drive and read the main window from outside. TUi holds a typed pointer for each
 * control, so a test can click a button, trigger a menu action or compare a label's text without
 * looking the widget up each time. The pointers are plain and own nothing: they are good only
 * while the controls live, so a new window needs a new TUi. TformGleanorProbe works apart from the
 * controls and hands a function of the test's choosing straight to the window's RunHandler.
 */
#pragma once
// The main window's controls found by their object names, and its handler wrapper, for tests.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <functional>
#include <string>

#include "app/mainGleanor.h"

namespace gleanor {

// Runs a function through the window's handler wrapper, as a connected handler runs.
struct TformGleanorProbe {
    static void Run(TformGleanor& w, const std::function<void()>& handler) {
        w.RunHandler(handler);
    }
};

namespace test {

// Every control of the window, found by the name it carries.
struct TUi {
    // Leaves every pointer null, so a TUi can exist before there is a window to look in.
    TUi() = default;
    explicit TUi(const TformGleanor& w);

    QWidget* ToolBar1 = nullptr;
    QFrame* reHader = nullptr;
    QLabel* HeaderLabel = nullptr;
    QLabel* Image4 = nullptr;
    QLabel* Image3 = nullptr;
    QMenuBar* mbCorrector = nullptr;
    QAction* miExit = nullptr;
    QMenu* miLabelsMenu = nullptr;
    QAction* miLabels = nullptr;
    QAction* miSelectLabelsFiles = nullptr;
    QAction* miOpenAvialable = nullptr;
    QAction* miSearchLabel = nullptr;
    QAction* miSave = nullptr;
    QTabWidget* tcData = nullptr;
    QWidget* tiSettings = nullptr;
    QWidget* tiLabelfiles = nullptr;
    QWidget* tibeschikbareLabelsVolledig = nullptr;
    QWidget* tiFilesMetLabel = nullptr;
    QWidget* tiRommel = nullptr;
    QGroupBox* gbSettings = nullptr;
    QLabel* Label16 = nullptr;
    QLineEdit* edTitel = nullptr;
    QLabel* Label15 = nullptr;
    QLineEdit* edDescription = nullptr;
    QToolButton* btOpenLeesDir = nullptr;
    QWidget* Panel10 = nullptr;
    QLabel* imLeesDir = nullptr;
    QLineEdit* edLeesDir = nullptr;
    QToolButton* btOpenSchrijfDir = nullptr;
    QWidget* Panel8 = nullptr;
    QLabel* imAV = nullptr;
    QLineEdit* edSchrijfDir = nullptr;
    QToolButton* btSelecteerBeschikbareLabels = nullptr;
    QWidget* Panel9 = nullptr;
    QLabel* imALabel = nullptr;
    QLineEdit* edAvailableLabels = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* laOnleesbaar = nullptr;
    QComboBox* cmbOnleesbaar = nullptr;
    QFrame* Panel7 = nullptr;
    QToolButton* btSlaInstellingenOp = nullptr;
    QLabel* laFilenaam = nullptr;
    QLabel* laFooter5 = nullptr;
    QGroupBox* gbLabelFiles = nullptr;
    QListView* lbLabelfiles = nullptr;
    QLabel* laLabelfilesHint = nullptr;
    QGroupBox* gbSearch = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* laZoekOp = nullptr;
    QPushButton* btZoekLabels = nullptr;
    QLabel* Text1 = nullptr;
    // While this is checked, btZoekLabels starts the batch that writes result pairs into the
    // chosen folder instead of a single search.
    QCheckBox* cbDoAll = nullptr;
    QLabel* laAantalGevondenFiles = nullptr;
    QLabel* laAantalGevondenItems = nullptr;
    // Tests choose a label by emitting clicked with an index from this view's model.
    QTableView* sgZoekResultaten = nullptr;
    QTableView* sgFilesMetLabel = nullptr;
    QPlainTextEdit* meRommel = nullptr;
    QWidget* paProgress = nullptr;
    // Runs to 1000 across both batch phases, reading taking the first half: with 2 of 3 files read
    // it stands at 333, and writing starts at 500.
    QProgressBar* pbProgress = nullptr;
    QLabel* laProgress = nullptr;
    QPushButton* btCancel = nullptr;
    QLabel* laMelding = nullptr;
    QWidget* Footer = nullptr;
    QFrame* reFooter = nullptr;
    QLabel* laFooter1 = nullptr;
    QLabel* laFooter2 = nullptr;
    QLabel* laFooter3 = nullptr;
};

}  // namespace test
}  // namespace gleanor
