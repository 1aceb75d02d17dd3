#pragma once
// The main window: its layout, the start-up sequence that runs while it is created, and the
// handlers of its menu items, buttons, grid and check box. Each handler reads the window's state,
// calls one core function and shows the outcome; errors reach the user through one wrapper.

#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>

#include "app/Dialogs.h"
#include "core/FoundFiles.h"
#include "core/StringGrid.h"
#include "documents/XML_de_labels.h"
#include "documents/XML_mijn_labels.h"

class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QToolButton;

namespace gleanor {

class TStringGridModel;
class TStringListModel;

class TformGleanor : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window and runs the start-up sequence (FormCreate). An error of the start-up
    // leaves the constructor; the caller reports it.
    explicit TformGleanor(IDialogs& dialogs, QWidget* parent = nullptr);
    ~TformGleanor() override;

    // Handlers. Each is connected through RunHandler; called directly, they throw.

    // Closes the window.
    void miExitClick();
    // Read-directory choice: leesDir and edLeesDir (with a trailing delimiter).
    void btOpenLeesDirClick();
    // Write-directory choice: schrijfDir and edSchrijfDir.
    void btOpenSchrijfDirClick();
    // Catalogue-file choice: fnAvailableLabels and edAvailableLabels, nothing loaded.
    void btSelecteerBeschikbareLabelsClick();
    // Writes the Settings tab into the settings file, then reads and shows it again.
    void btSlaInstellingenOpClick();
    // Read-directory choice and discovery of the labelled files below it.
    void miOpenClick();
    // Opens a catalogue file and shows it in the catalogue grid.
    void miOpenAvialableClick();
    // The clicked row's "Name" becomes the search word (row outside the grid: empty).
    void sgZoekResultatenCellClick(int column, int row);
    // Brings "Available Labels" to the front.
    void miSearchLabelClick();
    // Shows "Search all labels" or the search word in laZoekOp, as cbDoAll is ticked or not.
    void cbDoAllChange();
    // Runs the search over all labels when cbDoAll is ticked, otherwise the single search.
    void btZoekLabelsClick();
    // Saves the results grid to a path chosen in the save dialog.
    void miSaveClick();

    // Header bar.
    QWidget* ToolBar1;
    QFrame* reHader;
    QLabel* HeaderLabel;
    QLabel* Image4;
    QLabel* Image3;

    // Menu bar and its items.
    QMenuBar* mbCorrector;
    QAction* miExit;
    QMenu* miLabelsMenu;
    QAction* miLabels;
    QAction* miSelectLabelsFiles;
    QAction* miOpenAvialable;
    QAction* miSearchLabel;
    QAction* miSave;

    // Tabs.
    QTabWidget* tcData;
    QWidget* tiSettings;
    QWidget* tiLabelfiles;
    QWidget* tibeschikbareLabelsVolledig;
    QWidget* tiFilesMetLabel;
    QWidget* tiRommel;

    // Settings tab.
    QGroupBox* gbSettings;
    QLabel* Label16;
    QLineEdit* edTitel;
    QLabel* Label15;
    QLineEdit* edDescription;
    QToolButton* btOpenLeesDir;
    QWidget* Panel10;
    QLabel* imLeesDir;
    QLineEdit* edLeesDir;
    QToolButton* btOpenSchrijfDir;
    QWidget* Panel8;
    QLabel* imAV;
    QLineEdit* edSchrijfDir;
    QToolButton* btSelecteerBeschikbareLabels;
    QWidget* Panel9;
    QLabel* imALabel;
    QLineEdit* edAvailableLabels;
    QWidget* Panel1;
    QFrame* Panel7;
    QToolButton* btSlaInstellingenOp;
    QLabel* laFilenaam;
    QLabel* laFooter5;

    // "Labeled files" tab.
    QGroupBox* gbLabelFiles;
    QListView* lbLabelfiles;

    // "Available Labels" tab.
    QGroupBox* gbSearch;
    QLabel* Label2;
    QLabel* laZoekOp;
    QPushButton* btZoekLabels;
    QLabel* Text1;
    QCheckBox* cbDoAll;
    QLabel* laAantalGevondenFiles;
    QLabel* laAantalGevondenItems;
    QTableView* sgZoekResultaten;

    // "Files with the label" tab.
    QTableView* sgFilesMetLabel;

    // "Rommel" tab.
    QPlainTextEdit* meRommel;

    // Footer bar.
    QWidget* Footer;
    QFrame* reFooter;
    QLabel* laFooter1;
    QLabel* laFooter2;
    QLabel* laFooter3;

    // The file dialogs' fields.
    TFileDialoog OpenDialoog;
    TFileDialoog SaveDialoog;

private:
    friend struct TformGleanorProbe;  // tests read the program state through it

    void BuildLayout();
    void BuildHeader();
    void BuildMenu();
    void BuildSettingsTab();
    void BuildLabelFilesTab();
    void BuildAvailableLabelsTab();
    void BuildFilesMetLabelTab();
    void BuildRommelTab();
    void BuildFooter();
    void ConnectHandlers();

    // Start-up sequence, in order.
    void FormCreate();
    void InitWindow();
    void LoadOrCreateSettings();
    void ReadSettings();
    void ShowSettings();
    void LoadCatalogueAtStartUp();

    void FillAvailableLabels();
    void SearchLabel();
    void SearchAllLabels();
    void SaveResults();

    // Runs a handler; on an error shows the "Error" box. Afterwards the views show the state
    // the handler left, complete or partial. No exception leaves it.
    void RunHandler(const std::function<void()>& handler);
    // Brings the grids and the log memo up to date with their data.
    void RefreshViews();

    IDialogs& dialogs_;

    // Program state.
    std::string leesDir;
    std::string schrijfDir;
    std::unique_ptr<TFoundFiles> gevondenLabelfiles;
    xml::de_labels::IXMLLabelsType de_Labels;
    xml::mijn_labels::IXMLMijnlabelsType mijn_Labels;
    std::string zoekwoord;
    std::string fnSave;
    std::string fnExcel;

    // Data behind the two grids and the log memo.
    TStringGrid sgZoekResultatenCells;
    TStringGrid sgFilesMetLabelCells;
    TLines meRommelLines;
    unsigned long long meRommelShown = 0;

    // Declared after the data they show, so they go first on destruction.
    std::unique_ptr<TStringGridModel> sgZoekResultatenModel;
    std::unique_ptr<TStringGridModel> sgFilesMetLabelModel;
    std::unique_ptr<TStringListModel> lbLabelfilesModel;
};

}  // namespace gleanor
