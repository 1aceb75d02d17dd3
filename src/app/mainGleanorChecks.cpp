// The window's "Check labels" and its "Checks" tab: the findings of the last check, filtered and
// sorted, saved as a report, their files opened and copied.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/ElidedTipDelegate.h"
#include "app/ImageLijst.h"
#include "app/StringGridModel.h"
#include "app/mainGleanor.h"
#include "core/CheckReport.h"
#include "core/ErrorBoxText.h"
#include "core/ResultsExport.h"
#include "documents/Errors.h"

namespace gleanor {

namespace {

// Findings a text filter goes through at once, at every keystroke; a larger table is filtered
// once typing pauses for kFilterPauseMs.
constexpr std::size_t kFilterAtOnce = 100000;
constexpr int kFilterPauseMs = 300;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The findings the view shows, as the grid model reads them.
class TCheckSource : public TGridSource {
public:
    // Only a reference to the view is kept, so the view must outlive this source and the grid
    // model that owns it.
    explicit TCheckSource(const TCheckView& view) : view_(view) {}
    // Before any check there are no findings and the grid has no rows; CellText relies on this, as
    // it uses Findings() without a null test.
    std::size_t RowCount() const override { return view_.Findings() ? view_.ShownCount() : 0; }
    std::size_t ColCount() const override { return kCheckColumns; }
    std::string Header(std::size_t col) const override { return CheckHeaders()[col]; }
    std::string CellText(std::size_t col, std::size_t row) const override {
        // The grid counts the rows it shows, while Cell wants the index among all the findings;
        // ShownRow turns the one into the other under the current filter and sort.
        return view_.Findings()->Cell(col, view_.ShownRow(row));
    }
    unsigned long long Revision() const override { return view_.Revision(); }

private:
    const TCheckView& view_;
};

}  // namespace

// Creates the widgets that ConnectChecks names and connects, so it has to run first. tcData and
// tiFilesMetLabel must exist already, since the new tab is placed beside that one.
void TformGleanor::BuildChecksTab() {
    // The window's own copy of the shared collator, which sgChecksHeaderClick hands to the view
    // for sorting.
    checkCollator_ = LabelCollator::Instance().Clone();
    CheckReportDialoog.Filter = QStringLiteral("Tab-separated file|*.tsv|All files|*.*");
    tiChecks = new QWidget;
    auto* layout = new QVBoxLayout(tiChecks);
    layout->setContentsMargins(5, 5, 5, 5);
    auto* bar = new QHBoxLayout;
    laCheckSummary = new QLabel(QStringLiteral("No check made yet: choose Check labels"), tiChecks);
    laCheckSummary->setTextFormat(Qt::PlainText);
    // With the width ignored, a long summary is cut off instead of forcing the window wider.
    laCheckSummary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    cmbCheckSeverity = new QComboBox(tiChecks);
    // CheckFilterChange switches on the position in this list, so the order here and its cases 1
    // to 4 must change together.
    cmbCheckSeverity->addItems({QStringLiteral("All severities"), QStringLiteral("Errors"),
                                QStringLiteral("Warnings"), QStringLiteral("Notes"),
                                QStringLiteral("Errors and warnings")});
    cmbCheckKind = new QComboBox(tiChecks);
    cmbCheckKind->addItem(QStringLiteral("All kinds"));
    // Kinds are added in the order of their enum values, after "All kinds": kind k stands at
    // position k + 1, which CheckFilterChange undoes by subtracting 1.
    for (std::size_t k = 0; k < kCheckKinds; ++k) {
        cmbCheckKind->addItem(QString::fromUtf8(KindName(static_cast<TCheckKind>(k))));
    }
    edCheckFilter = new QLineEdit(tiChecks);
    edCheckFilter->setPlaceholderText(QStringLiteral("Filter the findings"));
    edCheckFilter->setClearButtonEnabled(true);
    btSaveCheckReport = new QPushButton(ImageLijst(QStringLiteral("save-disk")),
                                        QStringLiteral("Save check report"), tiChecks);
    btSaveCheckReport->setEnabled(false);
    bar->addWidget(laCheckSummary, 1);
    bar->addWidget(cmbCheckSeverity);
    bar->addWidget(cmbCheckKind);
    bar->addWidget(edCheckFilter);
    bar->addWidget(btSaveCheckReport);
    layout->addLayout(bar);

    sgChecksModel = std::make_unique<TGridModel>(std::make_unique<TCheckSource>(checkView_));
    sgChecks = new QTableView(tiChecks);
    // The view does not take ownership of its model; sgChecksModel keeps it alive.
    sgChecks->setModel(sgChecksModel.get());
    sgChecks->setItemDelegate(new TElidedTipDelegate(sgChecks));
    sgChecks->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgChecks->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgChecks->setWordWrap(false);
    sgChecks->verticalHeader()->hide();
    // Fixed row heights and widths set once: a million findings stay smooth.
    sgChecks->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sgChecks->verticalHeader()->setDefaultSectionSize(sgChecks->fontMetrics().height() + 6);
    sgChecks->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    sgChecks->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    sgChecks->horizontalHeader()->setSortIndicatorShown(true);
    sgChecks->horizontalHeader()->setSectionsClickable(true);
    // Pixel widths in column order. The loop below reads kCheckColumns of them, so a new column
    // needs its width added here.
    const int widths[] = {70, 150, 140, 420, 50, 50, 380, 200};
    for (int c = 0; c < static_cast<int>(kCheckColumns); ++c) {
        sgChecks->horizontalHeader()->resizeSection(c, widths[c]);
    }
    sgChecks->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(sgChecks, 1);
    tcData->insertTab(tcData->indexOf(tiFilesMetLabel) + 1, tiChecks,
                      ImageLijst(QStringLiteral("search")), QStringLiteral("Checks"));
}

void TformGleanor::ConnectChecks() {
    for (const auto& [control, name] : std::initializer_list<std::pair<QObject*, const char*>>{
             {miCheckLabels, "miCheckLabels"},
             {tiChecks, "tiChecks"},
             {laCheckSummary, "laCheckSummary"},
             {cmbCheckSeverity, "cmbCheckSeverity"},
             {cmbCheckKind, "cmbCheckKind"},
             {edCheckFilter, "edCheckFilter"},
             {btSaveCheckReport, "btSaveCheckReport"},
             {sgChecks, "sgChecks"}}) {
        control->setObjectName(QString::fromLatin1(name));
    }
    miCheckLabels->setShortcut(QKeySequence(Qt::Key_F7));
    miCheckLabels->setShortcutContext(Qt::WindowShortcut);
    miCheckLabels->setEnabled(false);

    // Wraps a handler so that it runs inside RunHandler. The returned lambda takes no arguments,
    // so what the signal carries (a checked flag, a new index) is dropped and the handlers read
    // the controls themselves.
    const auto run = [this](void (TformGleanor::*handler)()) {
        return [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); };
    };
    connect(miCheckLabels, &QAction::triggered, this, run(&TformGleanor::miCheckLabelsClick));
    connect(btSaveCheckReport, &QPushButton::clicked, this,
            run(&TformGleanor::btSaveCheckReportClick));
    connect(cmbCheckSeverity, &QComboBox::currentIndexChanged, this,
            run(&TformGleanor::CheckFilterChange));
    connect(cmbCheckKind, &QComboBox::currentIndexChanged, this,
            run(&TformGleanor::CheckFilterChange));
    checkFilterTimer_ = new QTimer(this);
    checkFilterTimer_->setSingleShot(true);
    checkFilterTimer_->setInterval(kFilterPauseMs);
    connect(checkFilterTimer_, &QTimer::timeout, this, run(&TformGleanor::CheckFilterChange));
    connect(edCheckFilter, &QLineEdit::textChanged, this, [this] {
        // The size of the whole table counts, not the number of rows shown, because a new filter
        // may bring back rows now hidden. With 100000 findings the filter runs at once; with
        // 100001 it waits.
        if (checkView_.Findings() && checkView_.Findings()->Count() > kFilterAtOnce) {
            // Starting a running timer restarts it, so the pause is measured from the last
            // keystroke and a burst of typing filters once.
            checkFilterTimer_->start();
        } else {
            RunHandler([this] { CheckFilterChange(); });
        }
    });
    connect(sgChecks->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { RunHandler([this, column] { sgChecksHeaderClick(column); }); });
    connect(sgChecks, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        // Only the row number goes on to the handler, which checks it against the rows shown.
        const int row = index.row();
        RunHandler([this, row] { sgChecksDoubleClick(row); });
    });
    connect(sgChecks, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(sgChecks);
        QAction* path = menu.addAction(QStringLiteral("Copy path"));
        QAction* rows = menu.addAction(QStringLiteral("Copy rows"));
        const bool any = sgChecks->currentIndex().isValid();
        path->setEnabled(any);
        rows->setEnabled(any);
        // The position comes in viewport coordinates, hence the mapping through the viewport.
        // Dismissing the menu gives null, which matches neither action, so nothing is copied.
        QAction* chosen = menu.exec(sgChecks->viewport()->mapToGlobal(at));
        if (chosen == path) RunHandler([this] { CopyCheckPath(); });
        if (chosen == rows) RunHandler([this] { CopyCheckRows(); });
    });
}

// Brings the tab in line with the session: which actions are possible, which outcome the view
// reads, and what the grid shows.
void TformGleanor::RefreshChecks() {
    miCheckLabels->setEnabled(!Busy() && session_.Found()->Count() > 0);
    btSaveCheckReport->setEnabled(!Busy() && session_.Check());
    const std::shared_ptr<const TCheckOutcome>& check = session_.Check();
    // Outcomes are compared by pointer, so a refresh without a new check leaves the view and the
    // sort arrow as the user set them.
    if (check != shownCheck_) {
        checkView_.Reset(check ? &check->findings : nullptr);
        // Sharing ownership keeps the findings alive while the view points at them, even if the
        // session lets go of the outcome. It is assigned after Reset, so the old findings last
        // until the view has turned away from them.
        shownCheck_ = check;
        // Section -1 means no arrow on any column: the arrow of the previous table must not stay
        // over the new one.
        sgChecks->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        if (check) laCheckSummary->setText(Q(check->summary));
    }
    // Done for an unchanged outcome too, since the filter or the sort may have changed which rows
    // the view gives.
    sgChecksModel->Refresh();
}

// Only starts the job; RefreshChecks is what later moves the outcome held by the session into the
// view.
void TformGleanor::miCheckLabelsClick() { StartJob(session_.ReadLabelling({true, true})); }

void TformGleanor::btSaveCheckReportClick() {
    const auto& check = session_.Check();
    if (!check) return;
    // Filter and name are set anew for each save, so a choice made in an earlier dialog does not
    // carry over.
    CheckReportDialoog.FilterIndex = 1;
    CheckReportDialoog.FileName = QStringLiteral("check_report.tsv");
    if (!dialogs_.ExecuteSave(CheckReportDialoog)) return;
    // Writes all findings of the check, whatever the grid's filter hides and however it is sorted.
    SaveCheckReport(CheckReportDialoog.FileName.toStdString(), check->findings);
}

// Builds the whole filter afresh from the three controls, so it makes no difference which of them
// changed.
void TformGleanor::CheckFilterChange() {
    // A change of severity or kind during the typing pause already takes the typed text along; a
    // timer left running would filter the same thing again.
    checkFilterTimer_->stop();
    TCheckFilter filter;
    switch (cmbCheckSeverity->currentIndex()) {
        case 1:
            // Severities form a bit mask, with the enum value as the bit number; that lets case 4
            // combine errors and warnings with an OR.
            filter.severities = 1u << static_cast<unsigned>(TSeverity::kError);
            break;
        case 2:
            filter.severities = 1u << static_cast<unsigned>(TSeverity::kWarning);
            break;
        case 3:
            filter.severities = 1u << static_cast<unsigned>(TSeverity::kNote);
            break;
        case 4:
            filter.severities = (1u << static_cast<unsigned>(TSeverity::kError)) |
                                (1u << static_cast<unsigned>(TSeverity::kWarning));
            break;
        // "All severities" leaves the mask at the default of TCheckFilter.
        default:
            break;
    }
    const int kind = cmbCheckKind->currentIndex();
    // Position 3 is kind 2, giving the mask 1 << 2 = 4. Position 0, "All kinds", leaves the
    // default. Each kind needs a bit of its own in an unsigned int.
    if (kind > 0) filter.kinds = 1u << static_cast<unsigned>(kind - 1);
    filter.text = edCheckFilter->text().toStdString();
    checkView_.SetFilter(std::move(filter));
}

void TformGleanor::sgChecksHeaderClick(int column) {
    if (column < 0) return;
    checkView_.ClickHeader(static_cast<std::size_t>(column), *checkCollator_);
    // The view decides what a click leads to, so the state is read back after it. The arrow is
    // then set to match, replacing the one the header turns by itself, or removed when the view is
    // no longer sorted.
    const TSortState& sort = checkView_.Sort();
    sgChecks->horizontalHeader()->setSortIndicator(
        sort.Sorted() ? column : -1, sort.direction == TSortState::TDirection::kDescending
                                         ? Qt::DescendingOrder
                                         : Qt::AscendingOrder);
}

void TformGleanor::sgChecksDoubleClick(int row) {
    // The negative test must come first: -1 cast to size_t would be a huge number.
    if (row < 0 || static_cast<std::size_t>(row) >= checkView_.ShownCount()) return;
    const std::string path(checkView_.Findings()->File(checkView_.ShownRow(row)));
    // A finding without a file has nothing to open, so the double click does nothing.
    if (path.empty()) return;
    if (!dialogs_.OpenWithDesktop(QString::fromUtf8(path.data(), static_cast<int>(path.size())))) {
        Error error("No application could be started to open the file");
        error.SetFile(path);
        throw error;
    }
}

void TformGleanor::CopyCheckPath() {
    // Works on the row of the current cell, whichever column that is in and whatever else is
    // selected.
    const QModelIndex current = sgChecks->currentIndex();
    if (!current.isValid() || !checkView_.Findings()) return;
    QApplication::clipboard()->setText(
        Q(checkView_.Findings()->Cell(kColFile, checkView_.ShownRow(current.row()))));
}

void TformGleanor::CopyCheckRows() {
    if (!checkView_.Findings()) return;
    std::vector<int> rows;
    // selectedRows gives the rows in the order of the selection, not of the screen; the sort below
    // puts them back, so rows picked as 7, 2, 5 are copied as 2, 5, 7.
    for (const QModelIndex& index : sgChecks->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    // Without a selected row, the row of the current cell is taken instead.
    if (rows.empty() && sgChecks->currentIndex().isValid()) {
        rows.push_back(sgChecks->currentIndex().row());
    }
    std::sort(rows.begin(), rows.end());
    std::string text;
    for (const int row : rows) {
        // Every column goes in, separated by tabs with a line end after each row, so the text
        // pastes into a spreadsheet as cells.
        for (std::size_t c = 0; c < kCheckColumns; ++c) {
            if (c) text += '\t';
            text += TextFileCell(checkView_.Findings()->Cell(c, checkView_.ShownRow(row)));
        }
        text += '\n';
    }
    QApplication::clipboard()->setText(Q(text));
}

}  // namespace gleanor
