#pragma once
// The main window: a view over the program's session. It lays out the controls, forwards each
// user action to the session and shows what the session then holds; errors reach the user through
// one wrapper. Long work (the scan, the searches, a save) runs through the job runner while the
// window keeps answering and shows the progress; Cancel stops the scan and the searches, and is
// off during a save, which writes its files whole.
//
// Every control carries the name the program's documentation gives it as its object name, so that
// tests and accessibility tools find it.

#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Dialogs.h"
#include "core/CheckView.h"
#include "core/Session.h"
#include "core/Work.h"

class QAction;
class QCheckBox;
class QCloseEvent;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QShortcut;
class QTabWidget;
class QTableView;
class QTimer;
class QToolButton;

namespace gleanor {

class TElidedLabel;
class TGridModel;
class TJobRunner;
class TOverviewTab;
class TStringListModel;

class TformGleanor : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window and runs the start-up sequence (FormCreate). An error of the start-up
    // leaves the constructor; the caller reports it.
    explicit TformGleanor(IDialogs& dialogs, QWidget* parent = nullptr);
    // Stops running work first, as closing does.
    ~TformGleanor() override;

    // Handlers. Each is connected through the error wrapper; called directly, they throw. Those
    // that start long work return once it has started; its end is shown when it comes.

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
    // "When a labelled file cannot be read": stop, or skip it and report.
    void cmbOnleesbaarChange();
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
    // "Check labels": checks every found labelled file against the catalogue (Checks tab).
    void miCheckLabelsClick();
    // "Save check report": the findings, all of them in the check's order, as a tab-separated
    // file chosen in the save dialog.
    void btSaveCheckReportClick();
    // The severity, kind or text filter of the Checks tab changed.
    void CheckFilterChange();
    // A click on a header of the findings table: sorted by that column.
    void sgChecksHeaderClick(int column);
    // A double-click on shown row `row` of the findings table: opens its file.
    void sgChecksDoubleClick(int row);
    // The context menu's copies: the file of the current row, or the selected rows as
    // tab-separated lines.
    void CopyCheckPath();
    void CopyCheckRows();
    // "Save overview": the table and its matrix, at a path chosen in the save dialog.
    void btSaveOverviewClick();
    // A bar or row of the overview clicked: its label becomes the search word.
    void OverviewLabelClick(const QString& label);

    // Several catalogue rows selected (as the grid shows them): the search looks for them all.
    void sgZoekResultatenSelect(const std::vector<int>& rows);
    // The pattern field or its regular-expression toggle changed: the catalogue grid shows the
    // labels it matches, and the search looks for every label it matches in the files.
    void edPatternChange();
    // A click on a header of the results grid: ascending, descending, then search order.
    void sgFilesMetLabelHeaderClick(int column);
    // The filter field or its regular-expression toggle changed: the rows shown follow.
    void edFilterChange();
    // Saves the rows shown, in their order, to a path chosen in the save dialog.
    void btSaveShownClick();
    // A double click on shown row `row`: its labelled file opens with the desktop's application.
    void sgFilesMetLabelDblClick(int row);
    // The context menu of the results grid, for its current row (paths) or selected rows.
    void miOpenHitClick();
    void miShowHitFolderClick();
    void miCopyHitPathClick();
    void miCopyHitRowsClick();
    // True while a sort or filter is worked out, or waits to be.
    bool Arranging() const;

    // The program state the window shows.
    const TSession& Session() const { return session_; }
    // The same, for a test that must slow or stop the work at a chosen file.
    TSession& Session() { return session_; }
    // True while long work runs.
    bool Busy() const;
    // Asks the running work to stop (the Cancel button and Escape).
    void CancelWork();

    // The file dialogs' fields, kept between showings.
    TFileDialoog OpenDialoog;
    TFileDialoog SaveDialoog;
    TFileDialoog CheckReportDialoog;
    TFileDialoog OverviewDialoog;

protected:
    // Closing while work runs stops the work (a save runs to its end), waits for it, shows what
    // it left and the error it ended with, if any, then closes.
    void closeEvent(QCloseEvent* event) override;

private:
    friend struct TformGleanorProbe;  // tests run their own handlers through the wrapper

    void BuildLayout();
    void BuildHeader();
    void BuildMenu();
    void BuildSettingsTab();
    void BuildLabelFilesTab();
    void BuildAvailableLabelsTab();
    void BuildFilesMetLabelTab();
    void BuildRommelTab();
    void BuildChecksTab();
    // Wires the Checks tab and "Check labels", names their controls.
    void ConnectChecks();
    // Shows the last check (a new one from its start) and enables "Check labels".
    void RefreshChecks();
    void BuildOverviewTab();
    void BuildProgress();
    void BuildFooter();
    void ConnectHandlers();

    // Start-up sequence, in order.
    void FormCreate();
    void InitWindow();

    // Runs a handler; on an error shows the "Error" box. Afterwards the window shows the state
    // the handler left, complete or partial. No exception leaves it.
    void RunHandler(const std::function<void()>& handler);
    // Shows the session's state in the controls.
    void RefreshViews();
    // Adds the log's lines that "Rommel" does not show yet, a slice at a time: what is left
    // follows in later turns of the event loop.
    void ShowLog();
    // Shows what an action asks for beyond the state (after the views show the state).
    void Show(const TOutcome& outcome);
    QWidget* TabWidget(TTab tab) const;

    // Long work: handed to the runner, shown while it runs and when it ends.
    void StartJob(std::unique_ptr<TJob> job);
    void JobFinished(const TOutcome& outcome);
    // Sorts and filters: a new request replaces a waiting one of its kind and stops a running
    // one, whose late result the session drops.
    void Arrange(std::unique_ptr<TJob> job, bool filter);
    void StartArranging();
    void DropArranging();
    // The labelled file of shown row `row` of the results grid ("" for none).
    QString HitPath(int row) const;
    // The shown rows selected in the results grid, in their order (the current row if none).
    std::vector<int> SelectedHitRows() const;
    void JobFailed(const std::exception_ptr& error);
    void SetBusy(bool busy);
    void ShowProgress(const TProgressSnapshot& p);

    IDialogs& dialogs_;
    TSession session_;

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
    QLabel* laOnleesbaar;
    QComboBox* cmbOnleesbaar;
    QFrame* Panel7;
    QToolButton* btSlaInstellingenOp;
    TElidedLabel* laFilenaam;
    TElidedLabel* laFooter5;

    // "Labeled files" tab.
    QGroupBox* gbLabelFiles;
    QListView* lbLabelfiles;
    // What to do, shown in the list while it is empty.
    QLabel* laLabelfilesHint;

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
    // The pattern that filters the catalogue grid.
    QWidget* paPattern;
    QLineEdit* edPattern;
    QCheckBox* cbPatternRegex;
    QLabel* laPatternMessage;

    // "Files with the label" tab.
    QWidget* paFilter;
    QLineEdit* edFilter;
    QCheckBox* cbFilterRegex;
    QLabel* laFilterMessage;
    QLabel* laShownCount;
    QPushButton* btSaveShown;
    QTableView* sgFilesMetLabel;
    QMenu* pmHits;
    QAction* miOpenHit;
    QAction* miShowHitFolder;
    QAction* miCopyHitPath;
    QAction* miCopyHitRows;

    // "Rommel" tab.
    QPlainTextEdit* meRommel;

    // "Checks" tab and its menu item.
    QAction* miCheckLabels;
    QWidget* tiChecks;
    QLabel* laCheckSummary;
    QComboBox* cmbCheckSeverity;
    QComboBox* cmbCheckKind;
    QLineEdit* edCheckFilter;
    QPushButton* btSaveCheckReport;
    QTableView* sgChecks;
    std::unique_ptr<TGridModel> sgChecksModel;
    TCheckView checkView_;
    // The check the tab shows, held until the view shows another: the session may replace it.
    std::shared_ptr<const TCheckOutcome> shownCheck_;
    std::unique_ptr<LabelCollator> checkCollator_;  // the window's own, for sorting findings
    // Filters a large table once typing pauses, not at every keystroke.
    QTimer* checkFilterTimer_;

    // Progress of long work, shown only while it runs.
    QWidget* paProgress;
    QProgressBar* pbProgress;
    QLabel* laProgress;
    QPushButton* btCancel;
    QShortcut* scCancel;
    // What completed work did, shown for a few seconds where the progress row was.
    QLabel* laMelding;
    QTimer* meldingTimer_;

    // Footer bar.
    QWidget* Footer;
    QFrame* reFooter;
    TElidedLabel* laFooter1;
    TElidedLabel* laFooter2;
    TElidedLabel* laFooter3;

    // What the views show of the session.
    std::unique_ptr<TGridModel> sgZoekResultatenModel;
    std::unique_ptr<TGridModel> sgFilesMetLabelModel;
    std::unique_ptr<TStringListModel> lbLabelfilesModel;
    const TFoundFiles* shownFiles_ = nullptr;
    unsigned long long shownSettings_ = 0;
    unsigned long long rommelGeneration_ = 0;
    std::size_t rommelLines_ = 0;
    QTimer* rommelTimer_;  // adds the next slice of the log

    // The overview's tab ("Check labels" fills it).
    TOverviewTab* tiOverview;

    // Runs the long work; a child of the window.
    TJobRunner* runner_;
    // Runs the sorts and filters of the results grid, apart from the long work.
    TJobRunner* arrangeRunner_;
    std::unique_ptr<TJob> pendingSort_, pendingFilter_;
    bool arrangingFilter_ = false;
    unsigned long long shownHitsResets_ = 0;
    bool busyCursor_ = false;  // the busy cursor is shown, and must be taken away
};

}  // namespace gleanor
