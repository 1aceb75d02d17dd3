/*
 * Builds the main window in code and shows in it the state that a session holds. Handlers are
 * called through RunHandler, which then redraws the views from the session and last shows the
 * error a handler threw. A handler changes the session at once or gives a job to StartJob, which
 * keeps the controls disabled until JobFinished or JobFailed. Sorting and filtering the hits goes
 * through a second runner, which StartJob stops first, since both kinds of work use the session's
 * data. The constructor must build all widgets before it connects them and starts the session.
 */
#include "app/mainGleanor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTabWidget>
#include <QTableView>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <iostream>
#include <limits>

#include "app/ElidedLabel.h"
#include "app/ElidedTipDelegate.h"
#include "app/ImageLijst.h"
#include "app/JobRunner.h"
#include "app/MenuBarStyle.h"
#include "app/OverviewTab.h"
#include "app/PanelFrame.h"
#include "app/ShownGridSources.h"
#include "app/StringGridModel.h"
#include "app/StringListModel.h"
#include "app/WindowGeometry.h"
#include "core/ErrorBoxText.h"
#include "core/LabelSearch.h"
#include "core/Paths.h"
#include "core/ProgressText.h"
#include "core/ShownRows.h"
#include "documents/Errors.h"

namespace gleanor {

namespace {

// FolderRow puts this one text on each of the three path fields it makes.
const char* const kFolderTooltip =
    "Dit is de standaard map waar het Excel-bestand met de fokaanvragen ligt opgeslagen";
const char* const kHint =
    "(select at the right side the label you want to search for. Once done, click on the Search "
    "box above)";
// The escape becomes the UTF-8 bytes of a small arrow when the compiler's execution character set
// is UTF-8, so the text is read with QString::fromUtf8.
const char* const kLabelfilesHint =
    "Choose Label files \u25B8 Select Labels files directories to find your labelled files";
// How long the line that says what completed work did stays, long enough to be read.
constexpr int kMeldingMilliseconds = 8000;
// Lines added to "Rommel" in one turn of the event loop: a few milliseconds' work, so that a
// search that logs 20,000 files does not hold the window while the memo lays them out.
constexpr std::size_t kRommelSlice = 2000;

// The session speaks UTF-8 in std::string and Qt speaks QString. Q and S are the two directions of
// that border, and valid UTF-8 comes back from the round trip unchanged.
QString Q(const std::string& text) { return QString::fromStdString(text); }

// The text of the "Error" box for an error: its message, the file it names and where in it.
std::string ErrorText(const std::exception_ptr& error) {
    // Rethrowing is the way to learn the type behind an exception_ptr. The pointer must not be
    // null, which callers ensure by testing it or by passing the exception they have just caught.
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        // Handlers are tried from top to bottom, so this one stands before std::exception: if the
        // general one matched first, the file and the place in it would be lost from the box.
        return ErrorBoxText(e.what(), e.file(), e.where());
    } catch (const std::exception& e) {
        return ErrorBoxText(e.what());
    } catch (...) {
        return ErrorBoxText("Unknown error");
    }
}

std::string S(const QString& text) { return text.toStdString(); }

// Adds `widget` to a vertical layout with the given margins around it.
void AddWithMargins(QVBoxLayout* layout, QWidget* widget, int left, int top, int right,
                    int bottom) {
    // A box layout has one set of margins for all it holds, so each widget gets a small layout of
    // its own to carry its margins. addLayout makes the outer layout the owner of the inner one.
    auto* box = new QVBoxLayout;
    box->setContentsMargins(left, top, right, bottom);
    box->setSpacing(0);
    box->addWidget(widget);
    layout->addLayout(box);
}

// Works on its own copy of the font, so the caller must set the result on the widget again.
QFont Bold(QFont font) {
    font.setBold(true);
    return font;
}

void FillGold(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(QStringLiteral("gold")));
    widget->setPalette(palette);
    // A child widget does not paint its palette's Window colour by itself: without this the gold
    // would be set but not seen.
    widget->setAutoFillBackground(true);
}

// A flat button as wide as its parent: bold caption left-aligned beside an icon.
QToolButton* FlatButton(const QString& caption, const QString& icon, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(caption);
    button->setIcon(ImageLijst(icon));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setFont(Bold(button->font()));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

// A row of the Settings tab: a 16 by 16 folder icon and a disabled field filling the rest.
QWidget* FolderRow(QLineEdit*& field, QLabel*& icon, QWidget* parent) {
    // The field and the icon go back through the two references, straight into the window's
    // members, while the row widget is returned for the layout. The row owns both, so they live as
    // long as it does.
    auto* row = new QWidget(parent);
    row->setFixedHeight(23);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    icon = new QLabel(row);
    icon->setFixedSize(16, 16);
    icon->setPixmap(ImageLijstPixmap(QStringLiteral("folder"), QSize(16, 16)));
    field = new QLineEdit(row);
    field->setEnabled(false);
    // The user cannot type here, but must be able to read the path: disabled text in the normal
    // text colour, on the disabled field's background.
    QPalette palette = field->palette();
    palette.setColor(QPalette::Disabled, QPalette::Text,
                     palette.color(QPalette::Active, QPalette::Text));
    field->setPalette(palette);
    field->setToolTip(QString::fromUtf8(kFolderTooltip));
    layout->addWidget(icon);
    layout->addWidget(field, 1);
    return row;
}

void SetUpGrid(QTableView* view, QAbstractItemModel* model, const std::vector<int>& widths) {
    // The model comes first: before it the header has no sections, and the resizing at the end
    // would have no effect.
    view->setModel(model);
    view->setItemDelegate(new TElidedTipDelegate(view));
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    view->verticalHeader()->hide();
    // Fixed, uniform row heights: the view never measures rows, so a million rows stay smooth.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The height follows the view's font: a font 17 pixels high gives rows of 23.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view->horizontalHeader()->setMinimumSectionSize(20);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    view->horizontalHeader()->setTextElideMode(Qt::ElideRight);
    for (std::size_t i = 0; i < widths.size(); ++i) {
        // A width of 0 leaves the column at the header's default size, as for the sixth column of
        // the catalogue grid.
        if (widths[i] > 0) view->horizontalHeader()->resizeSection(static_cast<int>(i), widths[i]);
    }
}

}  // namespace

TformGleanor::TformGleanor(IDialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), dialogs_(dialogs) {
    // The models come before BuildLayout, which gives them to the views. The two grid sources keep
    // working on session_, so what a grid shows follows the session and needs only a Refresh()
    // after a change.
    sgZoekResultatenModel =
        std::make_unique<TGridModel>(std::make_unique<TShownCatalogueSource>(session_));
    sgFilesMetLabelModel =
        std::make_unique<TGridModel>(std::make_unique<TShownResultsSource>(session_));
    lbLabelfilesModel = std::make_unique<TStringListModel>();
    // Two runners, because a sort or filter leaves the window usable while long work disables it.
    // Busy() looks at this first one alone.
    runner_ = new TJobRunner(this);
    arrangeRunner_ = new TJobRunner(this);
    // The order is fixed: ConnectHandlers uses the widgets and the grids' selection models, which
    // exist once the models are set, and FormCreate fills those widgets from the session.
    BuildLayout();
    ConnectHandlers();
    FormCreate();
}

TformGleanor::~TformGleanor() {
    // The window is going: an error the work ends with is told where someone may still read it.
    try {
        // An exception that left a destructor would end the program through std::terminate, so
        // whatever the work ends with is caught here and written to the error stream.
        runner_->Stop();
    } catch (...) {
        std::cerr << "gleanor: " << ErrorText(std::current_exception()) << std::endl;
    }
    // A sort or filter reads the session, which goes before the runner does.
    DropArranging();
    // Gives back the application's busy cursor if the work still held it. This has to happen in
    // the destructor's body, where the session and the widgets that SetBusy touches still exist.
    SetBusy(false);
}

bool TformGleanor::Busy() const { return runner_->Busy(); }

// ---------------------------------------------------------------------------------------------
// Layout

void TformGleanor::BuildLayout() {
    setWindowTitle(QStringLiteral("Gleanor"));
    resize(1470, 764);
    // Filters are written as pairs of caption and pattern with bars between them. The two records
    // are members and are used again for later dialogs, so the handlers set the parts that vary
    // before they open one.
    OpenDialoog.Filter = QStringLiteral("XML-file|*.xml|Text-file|*.txt|All files|*.*");
    SaveDialoog.Filter =
        QStringLiteral("xml-file|*.xml|srt-file|*.srt|txt-file|*.txt|All files|*.*");
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);

    // The Build functions make their widgets with a provisional parent; adding them to this layout
    // moves them under the central widget. From top to bottom the order of the addWidget calls is
    // the order on the screen.
    BuildHeader();
    layout->addWidget(ToolBar1);
    BuildMenu();
    AddWithMargins(layout, mbCorrector, 0, 0, 0, 5);

    // tcData must exist before BuildOverviewTab, which adds its page itself. The other pages made
    // here have no parent until addTab takes them over, and the tabs stand in the order in which
    // they are added.
    tcData = new QTabWidget(central);
    tcData->setIconSize(QSize(16, 16));
    BuildSettingsTab();
    BuildLabelFilesTab();
    BuildAvailableLabelsTab();
    BuildFilesMetLabelTab();
    BuildRommelTab();
    tcData->addTab(tiSettings, ImageLijst(QStringLiteral("cogwheel-hand-drawn-outline")),
                   QStringLiteral("Settings"));
    tcData->addTab(tiLabelfiles, ImageLijst(QStringLiteral("notebook-hand-drawn-interface-tool")),
                   QStringLiteral("Labeled files"));
    tcData->addTab(tibeschikbareLabelsVolledig, ImageLijst(QStringLiteral("documents-symbol")),
                   QStringLiteral("Available Labels"));
    tcData->addTab(tiFilesMetLabel,
                   ImageLijst(QStringLiteral("files-symbol-of-double-paper-sheet")),
                   QStringLiteral("Files with the label"));
    tcData->addTab(tiRommel, QStringLiteral("Rommel"));
    BuildChecksTab();
    BuildOverviewTab();
    // The tab area alone has a stretch factor, so it takes the height that the bars above and
    // below leave.
    layout->addWidget(tcData, 1);

    BuildProgress();
    layout->addWidget(paProgress);
    layout->addWidget(laMelding);
    BuildFooter();
    layout->addWidget(Footer);
}

void TformGleanor::BuildHeader() {
    ToolBar1 = new QWidget(this);
    ToolBar1->setFixedHeight(48);
    auto* barLayout = new QHBoxLayout(ToolBar1);
    barLayout->setContentsMargins(0, 0, 0, 0);
    reHader = new QFrame(ToolBar1);
    FillGold(reHader);
    barLayout->addWidget(reHader);

    auto* layout = new QHBoxLayout(reHader);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Both pictures are 81 pixels wide and the label between them takes the rest, which keeps the
    // title in the middle of the window.
    Image4 = new QLabel(reHader);
    Image4->setFixedSize(81, 48);
    Image4->setPixmap(ImageLijstPixmap(QStringLiteral("logo-left"), QSize(81, 48)));
    HeaderLabel = new QLabel(QStringLiteral("Gleanor v1.5"), reHader);
    QFont font = HeaderLabel->font();
    font.setPointSize(20);
    HeaderLabel->setFont(font);
    HeaderLabel->setAlignment(Qt::AlignCenter);
    Image3 = new QLabel(reHader);
    Image3->setFixedSize(81, 48);
    Image3->setPixmap(ImageLijstPixmap(QStringLiteral("logo-right"), QSize(81, 48)));
    layout->addWidget(Image4);
    layout->addWidget(HeaderLabel, 1);
    layout->addWidget(Image3);
}

void TformGleanor::BuildMenu() {
    mbCorrector = new QMenuBar(this);
    // Keeps the bar inside the window, in the place BuildLayout gives it, on platforms that would
    // otherwise move it to a system menu bar.
    mbCorrector->setNativeMenuBar(false);
    mbCorrector->setFixedHeight(24);
    // One style for every menu bar, owned by the application so it outlives them all.
    static QPointer<TMenuBarStyle> style;
    // setStyle does not take ownership, so someone else must own the style. The QPointer turns
    // null when the application deletes it, and a window made under a later application object
    // then gets a new one.
    if (style.isNull()) {
        style = new TMenuBarStyle;
        style->setParent(qApp);
    }
    mbCorrector->setStyle(style);

    miExit =
        mbCorrector->addAction(ImageLijst(QStringLiteral("logout-sketch")), QStringLiteral("Exit"));
    miLabelsMenu = new QMenu(QStringLiteral("Label files"), mbCorrector);
    miLabelsMenu->setIcon(ImageLijst(QStringLiteral("documents-symbol")));
    // addMenu returns the action that stands for the menu in the bar: miLabels is that action,
    // miLabelsMenu the menu it opens.
    miLabels = mbCorrector->addMenu(miLabelsMenu);
    miSelectLabelsFiles =
        miLabelsMenu->addAction(ImageLijst(QStringLiteral("open-folder-outline")),
                                QStringLiteral("Select Labels files directories"));
    miOpenAvialable = miLabelsMenu->addAction(ImageLijst(QStringLiteral("bewerk")),
                                              QStringLiteral("Open available label file"));
    miSearchLabel = mbCorrector->addAction(ImageLijst(QStringLiteral("search")),
                                           QStringLiteral("Search for label"));
    miSave = mbCorrector->addAction(ImageLijst(QStringLiteral("save-disk")),
                                    QStringLiteral("Save results"));
    miCheckLabels = mbCorrector->addAction(ImageLijst(QStringLiteral("search")),
                                           QStringLiteral("Check labels"));
}

void TformGleanor::BuildSettingsTab() {
    tiSettings = new QWidget;
    auto* tabLayout = new QVBoxLayout(tiSettings);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    gbSettings = new QGroupBox(QStringLiteral("Directories and Files"), tiSettings);
    gbSettings->setFixedHeight(457);
    tabLayout->addWidget(gbSettings);
    tabLayout->addStretch(1);

    auto* layout = new QVBoxLayout(gbSettings);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Label16 = new QLabel(QStringLiteral("Title of the program"), gbSettings);
    Label16->setFont(Bold(Label16->font()));
    AddWithMargins(layout, Label16, 20, 20, 20, 0);
    // An edit field keeps 32,767 characters unless told otherwise: the texts are kept whole.
    edTitel = new QLineEdit(gbSettings);
    edTitel->setMaxLength(std::numeric_limits<int>::max());
    AddWithMargins(layout, edTitel, 20, 0, 20, 10);
    Label15 = new QLabel(QStringLiteral("Description"), gbSettings);
    Label15->setFont(Bold(Label15->font()));
    AddWithMargins(layout, Label15, 20, 0, 20, 0);
    edDescription = new QLineEdit(gbSettings);
    edDescription->setMaxLength(std::numeric_limits<int>::max());
    AddWithMargins(layout, edDescription, 20, 0, 20, 10);

    btOpenLeesDir = FlatButton(QStringLiteral("Select the \"Default Read directory\""),
                               QStringLiteral("pencil-with-stripes"), gbSettings);
    AddWithMargins(layout, btOpenLeesDir, 20, 0, 20, 0);
    Panel10 = FolderRow(edLeesDir, imLeesDir, gbSettings);
    AddWithMargins(layout, Panel10, 20, 0, 20, 10);

    btOpenSchrijfDir = FlatButton(QStringLiteral("Select the \"Default Write directory\""),
                                  QStringLiteral("pencil-with-stripes"), gbSettings);
    AddWithMargins(layout, btOpenSchrijfDir, 20, 0, 20, 0);
    Panel8 = FolderRow(edSchrijfDir, imAV, gbSettings);
    edSchrijfDir->setReadOnly(true);
    AddWithMargins(layout, Panel8, 20, 0, 20, 10);

    btSelecteerBeschikbareLabels =
        FlatButton(QStringLiteral("Select the General Available Lable-file"),
                   QStringLiteral("pencil-with-stripes"), gbSettings);
    AddWithMargins(layout, btSelecteerBeschikbareLabels, 20, 0, 20, 0);
    Panel9 = FolderRow(edAvailableLabels, imALabel, gbSettings);
    AddWithMargins(layout, Panel9, 20, 0, 20, 10);

    // The spacer above the save button holds the one setting that is not a path.
    Panel1 = new QWidget(gbSettings);
    Panel1->setFixedHeight(40);
    auto* choiceLayout = new QHBoxLayout(Panel1);
    choiceLayout->setContentsMargins(0, 0, 0, 10);
    laOnleesbaar = new QLabel(QStringLiteral("When a labelled file cannot be read:"), Panel1);
    laOnleesbaar->setFont(Bold(laOnleesbaar->font()));
    cmbOnleesbaar = new QComboBox(Panel1);
    // The positions matter: RefreshViews and cmbOnleesbaarChange take index 0 as stop and index 1
    // as skip. A new choice belongs after these two, or both functions must change with it.
    cmbOnleesbaar->addItems({QStringLiteral("stop"), QStringLiteral("skip it and report")});
    laOnleesbaar->setBuddy(cmbOnleesbaar);
    choiceLayout->addWidget(laOnleesbaar);
    choiceLayout->addWidget(cmbOnleesbaar);
    choiceLayout->addStretch(1);
    AddWithMargins(layout, Panel1, 20, 0, 20, 0);

    Panel7 = new TPanelFrame(gbSettings);
    Panel7->setFixedHeight(40);
    auto* panelLayout = new QHBoxLayout(Panel7);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    btSlaInstellingenOp = new QToolButton(Panel7);
    btSlaInstellingenOp->setText(QStringLiteral("Save these settings"));
    btSlaInstellingenOp->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btSlaInstellingenOp->setAutoRaise(true);
    btSlaInstellingenOp->setFont(Bold(btSlaInstellingenOp->font()));
    // The button's 25 pixels with the margins of 5 above and 10 below fill exactly the panel's 40.
    btSlaInstellingenOp->setFixedSize(141, 25);
    auto* buttonBox = new QVBoxLayout;
    buttonBox->setContentsMargins(0, 5, 0, 10);
    buttonBox->addWidget(btSlaInstellingenOp);
    panelLayout->addLayout(buttonBox);
    laFilenaam = new TElidedLabel(Panel7);
    auto* nameBox = new QVBoxLayout;
    nameBox->setContentsMargins(20, 5, 0, 10);
    nameBox->addWidget(laFilenaam);
    panelLayout->addLayout(nameBox, 1);
    AddWithMargins(layout, Panel7, 20, 0, 20, 0);

    layout->addStretch(1);
    laFooter5 = new TElidedLabel(gbSettings);
    laFooter5->setFixedHeight(25);
    AddWithMargins(layout, laFooter5, 20, 5, 20, 5);
}

void TformGleanor::BuildLabelFilesTab() {
    tiLabelfiles = new QWidget;
    auto* tabLayout = new QVBoxLayout(tiLabelfiles);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    gbLabelFiles = new QGroupBox(QStringLiteral("All Label Files found"), tiLabelfiles);
    tabLayout->addWidget(gbLabelFiles);
    auto* layout = new QVBoxLayout(gbLabelFiles);
    layout->setContentsMargins(5, 20, 5, 5);
    lbLabelfiles = new QListView(gbLabelFiles);
    lbLabelfiles->setModel(lbLabelfilesModel.get());
    // The view measures one item and takes the others to be as high, which keeps a list of very
    // many files quick to lay out.
    lbLabelfiles->setUniformItemSizes(true);
    lbLabelfiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(lbLabelfiles);
    // The hint lies on the list's viewport, over the empty list. RefreshViews shows it while no
    // file has been found, and mouse events pass through it to the list.
    laLabelfilesHint = new QLabel(QString::fromUtf8(kLabelfilesHint), lbLabelfiles->viewport());
    laLabelfilesHint->setAlignment(Qt::AlignCenter);
    laLabelfilesHint->setWordWrap(true);
    laLabelfilesHint->setAttribute(Qt::WA_TransparentForMouseEvents);
    laLabelfilesHint->setForegroundRole(QPalette::PlaceholderText);
    auto* hintLayout = new QVBoxLayout(lbLabelfiles->viewport());
    hintLayout->addWidget(laLabelfilesHint);
}

void TformGleanor::BuildAvailableLabelsTab() {
    tibeschikbareLabelsVolledig = new QWidget;
    auto* tabLayout = new QHBoxLayout(tibeschikbareLabelsVolledig);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    tabLayout->setSpacing(0);

    gbSearch = new QGroupBox(QStringLiteral("Search box"), tibeschikbareLabelsVolledig);
    gbSearch->setFixedWidth(197);
    auto* layout = new QVBoxLayout(gbSearch);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Label2 = new QLabel(QStringLiteral("Search in all the files for:"), gbSearch);
    AddWithMargins(layout, Label2, 5, 20, 5, 5);
    laZoekOp = new QLabel(QStringLiteral("Search word"), gbSearch);
    laZoekOp->setFont(Bold(laZoekOp->font()));
    // Several labels or a pattern take a few lines of the narrow box.
    laZoekOp->setWordWrap(true);
    // What is searched for may hold characters such as < and &, which a label could otherwise take
    // for markup.
    laZoekOp->setTextFormat(Qt::PlainText);
    AddWithMargins(layout, laZoekOp, 5, 0, 5, 5);
    btZoekLabels = new QPushButton(ImageLijst(QStringLiteral("search")),
                                   QStringLiteral("Search for files with this label"), gbSearch);
    // The caption must fit the narrow search box whatever the desktop's font size.
    const int room = 197 - 2 * 5 - 16 - 12;
    // The room left is 197 - 10 - 16 - 12 = 159 pixels, the 10 being the margins on both sides.
    // The font shrinks by half a point until the caption fits or the size is no longer above 6. A
    // font set in pixels reports a point size of -1 and is left as it is.
    QFont buttonFont = btZoekLabels->font();
    while (buttonFont.pointSizeF() > 6 &&
           QFontMetrics(buttonFont).horizontalAdvance(btZoekLabels->text()) > room) {
        buttonFont.setPointSizeF(buttonFont.pointSizeF() - 0.5);
    }
    btZoekLabels->setFont(buttonFont);
    AddWithMargins(layout, btZoekLabels, 5, 5, 5, 5);
    Text1 = new QLabel(gbSearch);
    Text1->setFixedHeight(101);
    Text1->setWordWrap(true);
    Text1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont italic = Text1->font();
    italic.setItalic(true);
    Text1->setFont(italic);
    AddWithMargins(layout, Text1, 5, 15, 5, 5);
    cbDoAll = new QCheckBox(QStringLiteral("Do All labels"), gbSearch);
    AddWithMargins(layout, cbDoAll, 5, 5, 5, 5);
    layout->addStretch(1);
    // The counts may name their label or say where a search stopped: wrapped in the narrow box.
    laAantalGevondenFiles = new QLabel(QStringLiteral("Nothing found"), gbSearch);
    laAantalGevondenFiles->setWordWrap(true);
    AddWithMargins(layout, laAantalGevondenFiles, 5, 5, 5, 5);
    laAantalGevondenItems = new QLabel(QStringLiteral("Nothing found"), gbSearch);
    laAantalGevondenItems->setWordWrap(true);
    AddWithMargins(layout, laAantalGevondenItems, 5, 5, 5, 5);
    tabLayout->addWidget(gbSearch);

    // Right of the search box: the pattern field above the catalogue grid.
    auto* right = new QWidget(tibeschikbareLabelsVolledig);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    paPattern = new QWidget(right);
    auto* patternLayout = new QHBoxLayout(paPattern);
    patternLayout->setContentsMargins(5, 4, 5, 4);
    auto* patternLabel = new QLabel(QStringLiteral("Labels matching:"), paPattern);
    edPattern = new QLineEdit(paPattern);
    edPattern->setPlaceholderText(QStringLiteral("a pattern: * any characters, ? one"));
    edPattern->setClearButtonEnabled(true);
    edPattern->setToolTip(
        QStringLiteral("Shows the labels the pattern matches; the search then looks for every "
                       "label it matches in the files, also labels not in this list"));
    patternLabel->setBuddy(edPattern);
    cbPatternRegex = new QCheckBox(QStringLiteral("Regular expression"), paPattern);
    laPatternMessage = new QLabel(paPattern);
    laPatternMessage->setTextFormat(Qt::PlainText);
    // With the Ignored policy the length of the message does not count as a width the window must
    // offer: a long message is cut off instead.
    laPatternMessage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    laPatternMessage->setStyleSheet(QStringLiteral("color: #b00020;"));
    patternLayout->addWidget(patternLabel);
    patternLayout->addWidget(edPattern, 1);
    patternLayout->addWidget(cbPatternRegex);
    patternLayout->addWidget(laPatternMessage, 1);
    rightLayout->addWidget(paPattern);

    sgZoekResultaten = new QTableView(right);
    // The selection handlers are connected to the selection model that setModel creates in here.
    // Giving the view another model later would create a new one and leave those connections
    // behind.
    SetUpGrid(sgZoekResultaten, sgZoekResultatenModel.get(), {25, 79, 95, 183, 663, 0});
    // Ctrl- and Shift-click select several labels, searched for together.
    sgZoekResultaten->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgZoekResultaten->setSelectionMode(QAbstractItemView::ExtendedSelection);
    rightLayout->addWidget(sgZoekResultaten, 1);
    tabLayout->addWidget(right, 1);
}

void TformGleanor::BuildFilesMetLabelTab() {
    tiFilesMetLabel = new QWidget;
    auto* layout = new QVBoxLayout(tiFilesMetLabel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    paFilter = new QWidget(tiFilesMetLabel);
    auto* filterLayout = new QHBoxLayout(paFilter);
    filterLayout->setContentsMargins(5, 4, 5, 4);
    auto* filterLabel = new QLabel(QStringLiteral("Show rows containing:"), paFilter);
    edFilter = new QLineEdit(paFilter);
    edFilter->setPlaceholderText(QStringLiteral("text in any column, letter case ignored"));
    edFilter->setClearButtonEnabled(true);
    filterLabel->setBuddy(edFilter);
    cbFilterRegex = new QCheckBox(QStringLiteral("Regular expression"), paFilter);
    laFilterMessage = new QLabel(paFilter);
    laFilterMessage->setTextFormat(Qt::PlainText);
    laFilterMessage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    laFilterMessage->setStyleSheet(QStringLiteral("color: #b00020;"));
    laShownCount = new QLabel(paFilter);
    laShownCount->setTextFormat(Qt::PlainText);
    btSaveShown = new QPushButton(ImageLijst(QStringLiteral("save-disk")),
                                  QStringLiteral("Save shown rows"), paFilter);
    btSaveShown->setToolTip(
        QStringLiteral("Save the rows shown, in the order shown, as \"Save results\" saves all"));
    filterLayout->addWidget(filterLabel);
    filterLayout->addWidget(edFilter, 1);
    filterLayout->addWidget(cbFilterRegex);
    filterLayout->addWidget(laFilterMessage, 1);
    filterLayout->addWidget(laShownCount);
    filterLayout->addWidget(btSaveShown);
    layout->addWidget(paFilter);

    sgFilesMetLabel = new QTableView(tiFilesMetLabel);
    SetUpGrid(sgFilesMetLabel, sgFilesMetLabelModel.get(), {25, 359, 135, 63, 68, 122, 127, 802});
    sgFilesMetLabel->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgFilesMetLabel->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The header sorts: the indicator shows the session's sort, never the view's own.
    sgFilesMetLabel->horizontalHeader()->setSectionsClickable(true);
    sgFilesMetLabel->horizontalHeader()->setSortIndicatorShown(true);
    // Section -1 means that no column carries the indicator; RefreshViews moves it once the
    // session has a sort.
    sgFilesMetLabel->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // The view then opens no menu of its own but sends a signal, which ConnectHandlers answers
    // with pmHits.
    sgFilesMetLabel->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(sgFilesMetLabel, 1);

    pmHits = new QMenu(sgFilesMetLabel);
    miOpenHit = pmHits->addAction(QStringLiteral("Open file"));
    miShowHitFolder = pmHits->addAction(QStringLiteral("Show folder"));
    // Three of the entries work on the current row. "Copy rows" takes the whole selection through
    // SelectedHitRows.
    pmHits->addSeparator();
    miCopyHitPath = pmHits->addAction(QStringLiteral("Copy path"));
    miCopyHitRows = pmHits->addAction(QStringLiteral("Copy rows"));
}

void TformGleanor::BuildRommelTab() {
    tiRommel = new QWidget;
    auto* layout = new QVBoxLayout(tiRommel);
    layout->setContentsMargins(5, 5, 5, 5);
    meRommel = new QPlainTextEdit(tiRommel);
    meRommel->setReadOnly(true);
    meRommel->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(meRommel);
}

void TformGleanor::BuildOverviewTab() {
    // This page is a widget with its own button and signal, which ConnectHandlers connects
    // directly. SetBusy and RefreshViews reach into it as well.
    tiOverview = new TOverviewTab;
    tcData->addTab(tiOverview, ImageLijst(QStringLiteral("search")), QStringLiteral("Overview"));
    OverviewDialoog.Filter = QStringLiteral("Tab-separated|*.tsv|All files|*.*");
    // btSaveOverviewClick sets no name of its own, so this is the name its dialog starts with the
    // first time. The results, by contrast, get a newly proposed name at each save.
    OverviewDialoog.FileName = QStringLiteral("Overview.tsv");
}

void TformGleanor::BuildFooter() {
    Footer = new QWidget(this);
    Footer->setFixedHeight(76);
    auto* barLayout = new QVBoxLayout(Footer);
    barLayout->setContentsMargins(0, 0, 0, 0);
    reFooter = new QFrame(Footer);
    FillGold(reFooter);
    barLayout->addWidget(reFooter);
    auto* layout = new QVBoxLayout(reFooter);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Paths of any length: cut to fit, whole in the tooltip, never widening the window.
    for (TElidedLabel** label : {&laFooter1, &laFooter2, &laFooter3}) {
        *label = new TElidedLabel(reFooter);
        (*label)->setFixedHeight(20);
        // Three labels of 20 pixels with 3 above each take 69 of the footer's 76; the stretch
        // below them gets the rest.
        AddWithMargins(layout, *label, 10, 3, 10, 0);
    }
    layout->addStretch(1);
}

void TformGleanor::BuildProgress() {
    paProgress = new QWidget(this);
    auto* layout = new QHBoxLayout(paProgress);
    layout->setContentsMargins(10, 4, 10, 4);
    pbProgress = new QProgressBar(paProgress);
    pbProgress->setFixedWidth(240);
    pbProgress->setTextVisible(true);
    laProgress = new QLabel(paProgress);
    laProgress->setTextFormat(Qt::PlainText);
    // A long path must not widen the window: it is cut, not wrapped.
    laProgress->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    btCancel = new QPushButton(QStringLiteral("Cancel"), paProgress);
    btCancel->setToolTip(QStringLiteral("Stop the work (Esc)"));
    layout->addWidget(pbProgress);
    layout->addWidget(laProgress, 1);
    layout->addWidget(btCancel);
    paProgress->hide();

    // The shortcut is off while nothing runs, so that Esc keeps its usual meaning elsewhere in the
    // window. SetBusy turns it on, and StartJob turns it off again for work that cannot be
    // stopped.
    scCancel = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    scCancel->setContext(Qt::WindowShortcut);
    scCancel->setEnabled(false);

    laMelding = new QLabel(this);
    laMelding->setTextFormat(Qt::PlainText);
    laMelding->setContentsMargins(10, 4, 10, 4);
    // A long folder must not widen the window.
    laMelding->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    laMelding->hide();
    // An interval of 0 fires once the event loop has dealt with what is waiting. Between two
    // slices of the log the window can therefore repaint and answer the user.
    rommelTimer_ = new QTimer(this);
    rommelTimer_->setSingleShot(true);
    rommelTimer_->setInterval(0);
    meldingTimer_ = new QTimer(this);
    meldingTimer_->setSingleShot(true);
    meldingTimer_->setInterval(kMeldingMilliseconds);
}

void TformGleanor::ConnectHandlers() {
    // Each object gets its member's name, by which Qt's findChild and style sheets can reach it.
    // The loop below uses every pointer in the table, so a control listed here must have been
    // created in BuildLayout.
    const std::pair<QObject*, const char*> names[] = {
        {ToolBar1, "ToolBar1"},
        {reHader, "reHader"},
        {HeaderLabel, "HeaderLabel"},
        {Image4, "Image4"},
        {Image3, "Image3"},
        {mbCorrector, "mbCorrector"},
        {miExit, "miExit"},
        {miLabelsMenu, "miLabelsMenu"},
        {miLabels, "miLabels"},
        {miSelectLabelsFiles, "miSelectLabelsFiles"},
        {miOpenAvialable, "miOpenAvialable"},
        {miSearchLabel, "miSearchLabel"},
        {miSave, "miSave"},
        {tcData, "tcData"},
        {tiSettings, "tiSettings"},
        {tiLabelfiles, "tiLabelfiles"},
        {tibeschikbareLabelsVolledig, "tibeschikbareLabelsVolledig"},
        {tiFilesMetLabel, "tiFilesMetLabel"},
        {tiRommel, "tiRommel"},
        {gbSettings, "gbSettings"},
        {Label16, "Label16"},
        {edTitel, "edTitel"},
        {Label15, "Label15"},
        {edDescription, "edDescription"},
        {btOpenLeesDir, "btOpenLeesDir"},
        {Panel10, "Panel10"},
        {imLeesDir, "imLeesDir"},
        {edLeesDir, "edLeesDir"},
        {btOpenSchrijfDir, "btOpenSchrijfDir"},
        {Panel8, "Panel8"},
        {imAV, "imAV"},
        {edSchrijfDir, "edSchrijfDir"},
        {btSelecteerBeschikbareLabels, "btSelecteerBeschikbareLabels"},
        {Panel9, "Panel9"},
        {imALabel, "imALabel"},
        {edAvailableLabels, "edAvailableLabels"},
        {Panel1, "Panel1"},
        {laOnleesbaar, "laOnleesbaar"},
        {cmbOnleesbaar, "cmbOnleesbaar"},
        {Panel7, "Panel7"},
        {btSlaInstellingenOp, "btSlaInstellingenOp"},
        {laFilenaam, "laFilenaam"},
        {laFooter5, "laFooter5"},
        {gbLabelFiles, "gbLabelFiles"},
        {lbLabelfiles, "lbLabelfiles"},
        {laLabelfilesHint, "laLabelfilesHint"},
        {gbSearch, "gbSearch"},
        {Label2, "Label2"},
        {laZoekOp, "laZoekOp"},
        {btZoekLabels, "btZoekLabels"},
        {Text1, "Text1"},
        {cbDoAll, "cbDoAll"},
        {laAantalGevondenFiles, "laAantalGevondenFiles"},
        {laAantalGevondenItems, "laAantalGevondenItems"},
        {sgZoekResultaten, "sgZoekResultaten"},
        {sgFilesMetLabel, "sgFilesMetLabel"},
        {paPattern, "paPattern"},
        {edPattern, "edPattern"},
        {cbPatternRegex, "cbPatternRegex"},
        {laPatternMessage, "laPatternMessage"},
        {paFilter, "paFilter"},
        {edFilter, "edFilter"},
        {cbFilterRegex, "cbFilterRegex"},
        {laFilterMessage, "laFilterMessage"},
        {laShownCount, "laShownCount"},
        {btSaveShown, "btSaveShown"},
        {pmHits, "pmHits"},
        {miOpenHit, "miOpenHit"},
        {miShowHitFolder, "miShowHitFolder"},
        {miCopyHitPath, "miCopyHitPath"},
        {miCopyHitRows, "miCopyHitRows"},
        {meRommel, "meRommel"},
        {paProgress, "paProgress"},
        {pbProgress, "pbProgress"},
        {laProgress, "laProgress"},
        {btCancel, "btCancel"},
        {laMelding, "laMelding"},
        {Footer, "Footer"},
        {reFooter, "reFooter"},
        {laFooter1, "laFooter1"},
        {laFooter2, "laFooter2"},
        {laFooter3, "laFooter3"},
        {tiOverview, "tiOverview"},
    };
    for (const auto& [control, name] : names) control->setObjectName(QString::fromLatin1(name));

    // Connects a signal to a handler without parameters. The lambda takes no arguments, so Qt
    // drops those the signal carries, and one helper serves clicked, toggled and textChanged
    // alike. The call goes through RunHandler because an exception must not travel out of a slot
    // into the event loop.
    auto wire = [this](auto* sender, auto signal, void (TformGleanor::*handler)()) {
        connect(sender, signal, this,
                [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    wire(miExit, &QAction::triggered, &TformGleanor::miExitClick);
    wire(miSelectLabelsFiles, &QAction::triggered, &TformGleanor::miOpenClick);
    wire(miOpenAvialable, &QAction::triggered, &TformGleanor::miOpenAvialableClick);
    wire(miSearchLabel, &QAction::triggered, &TformGleanor::miSearchLabelClick);
    wire(miSave, &QAction::triggered, &TformGleanor::miSaveClick);
    wire(btOpenLeesDir, &QToolButton::clicked, &TformGleanor::btOpenLeesDirClick);
    wire(btOpenSchrijfDir, &QToolButton::clicked, &TformGleanor::btOpenSchrijfDirClick);
    wire(btSelecteerBeschikbareLabels, &QToolButton::clicked,
         &TformGleanor::btSelecteerBeschikbareLabelsClick);
    wire(btSlaInstellingenOp, &QToolButton::clicked, &TformGleanor::btSlaInstellingenOpClick);
    wire(btZoekLabels, &QPushButton::clicked, &TformGleanor::btZoekLabelsClick);
    wire(cbDoAll, &QCheckBox::toggled, &TformGleanor::cbDoAllChange);
    // Connected after the combo box was filled: adding the first items selects index 0, and that
    // change would otherwise count as a choice by the user.
    wire(cmbOnleesbaar, &QComboBox::currentIndexChanged, &TformGleanor::cmbOnleesbaarChange);
    connect(sgZoekResultaten, &QTableView::clicked, this, [this](const QModelIndex& index) {
        const int column = index.column();
        const int row = index.row();
        // A Ctrl- or Shift-click that leaves several rows selected searches for all of them.
        std::vector<int> rows;
        for (const QModelIndex& selected : sgZoekResultaten->selectionModel()->selectedRows()) {
            rows.push_back(selected.row());
        }
        // selectedRows() promises no order, and binary_search needs one. With rows 3 and 7
        // selected and the click on 7, both go to sgZoekResultatenSelect; a plain click on 7
        // leaves one row and goes to sgZoekResultatenCellClick.
        std::sort(rows.begin(), rows.end());
        if (rows.size() > 1 && std::binary_search(rows.begin(), rows.end(), row)) {
            RunHandler([this, rows] { sgZoekResultatenSelect(rows); });
        } else {
            RunHandler([this, column, row] { sgZoekResultatenCellClick(column, row); });
        }
    });
    // Rows selected from the keyboard (Shift+arrows, Ctrl+A) count as well as clicked ones.
    connect(
        sgZoekResultaten->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
            // Extending the selection with the mouse comes through here too, as the selection
            // changes at the press and clicked follows at the release. The second call then hands
            // the session the same rows again.
            std::vector<int> rows;
            for (const QModelIndex& selected : sgZoekResultaten->selectionModel()->selectedRows()) {
                rows.push_back(selected.row());
            }
            if (rows.size() < 2) return;  // one row is taken by its click
            std::sort(rows.begin(), rows.end());
            RunHandler([this, rows] { sgZoekResultatenSelect(rows); });
        });
    wire(edPattern, &QLineEdit::textChanged, &TformGleanor::edPatternChange);
    wire(cbPatternRegex, &QCheckBox::toggled, &TformGleanor::edPatternChange);
    wire(edFilter, &QLineEdit::textChanged, &TformGleanor::edFilterChange);
    wire(cbFilterRegex, &QCheckBox::toggled, &TformGleanor::edFilterChange);
    wire(btSaveShown, &QPushButton::clicked, &TformGleanor::btSaveShownClick);
    wire(miOpenHit, &QAction::triggered, &TformGleanor::miOpenHitClick);
    wire(miShowHitFolder, &QAction::triggered, &TformGleanor::miShowHitFolderClick);
    wire(miCopyHitPath, &QAction::triggered, &TformGleanor::miCopyHitPathClick);
    wire(miCopyHitRows, &QAction::triggered, &TformGleanor::miCopyHitRowsClick);
    connect(
        sgFilesMetLabel->horizontalHeader(), &QHeaderView::sectionClicked, this,
        [this](int column) { RunHandler([this, column] { sgFilesMetLabelHeaderClick(column); }); });
    connect(sgFilesMetLabel, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        const int row = index.row();
        RunHandler([this, row] { sgFilesMetLabelDblClick(row); });
    });
    connect(sgFilesMetLabel, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The position is in viewport coordinates, which is what indexAt expects. Below the last
        // row there is no index and so no menu.
        const QModelIndex index = sgFilesMetLabel->indexAt(at);
        if (!index.isValid()) return;
        // A right click inside a selection keeps it, so that "Copy rows" can copy several rows.
        // Outside the selection the row under the pointer becomes the current and selected one.
        if (!sgFilesMetLabel->selectionModel()->isRowSelected(index.row(), QModelIndex())) {
            sgFilesMetLabel->setCurrentIndex(index);
        }
        pmHits->popup(sgFilesMetLabel->viewport()->mapToGlobal(at));
    });
    // When a sort or filter ends, the new order is drawn first and then the next waiting one
    // starts. Without the second step a filter typed during a running sort would stay waiting.
    connect(arrangeRunner_, &TJobRunner::finished, this, [this] {
        RefreshViews();
        StartArranging();
    });
    connect(arrangeRunner_, &TJobRunner::failed, this, [this](const std::exception_ptr& error) {
        // RunHandler calls the lambda before it returns, so capturing the error by reference is
        // enough. The next waiting work starts after the box, whatever became of this one.
        RunHandler([&] { std::rethrow_exception(error); });
        StartArranging();
    });
    wire(tiOverview->btSaveOverview, &QPushButton::clicked, &TformGleanor::btSaveOverviewClick);
    connect(tiOverview, &TOverviewTab::labelClicked, this, [this](const QString& label) {
        RunHandler([this, label] { OverviewLabelClick(label); });
    });
    // Cancelling is connected directly, without RunHandler: it changes nothing that the views
    // would have to read again.
    connect(btCancel, &QPushButton::clicked, this, &TformGleanor::CancelWork);
    connect(scCancel, &QShortcut::activated, this, &TformGleanor::CancelWork);
    connect(runner_, &TJobRunner::progressed, this, &TformGleanor::ShowProgress);
    connect(runner_, &TJobRunner::finished, this, &TformGleanor::JobFinished);
    connect(runner_, &TJobRunner::failed, this, &TformGleanor::JobFailed);
    connect(meldingTimer_, &QTimer::timeout, laMelding, &QLabel::hide);
    connect(rommelTimer_, &QTimer::timeout, this, &TformGleanor::ShowLog);
    ConnectChecks();
}

// ---------------------------------------------------------------------------------------------
// Start-up

void TformGleanor::FormCreate() {
    // The window gets its size and place before the session starts. Start() hands back a catalogue
    // error instead of throwing it, so the hint, the tab and the views are filled in either case.
    InitWindow();
    const std::exception_ptr catalogueError = session_.Start();
    Text1->setText(QString::fromUtf8(kHint));
    tcData->setCurrentWidget(tiLabelfiles);
    RefreshViews();
    // A catalogue that cannot be read does not keep the program from starting; the user hears
    // why, and which file, and can choose another.
    if (catalogueError) {
        // Throwing the error again inside RunHandler gives it the same box as a handler's error.
        // This still runs within the constructor, so the box can appear before the window does.
        RunHandler([&] { std::rethrow_exception(catalogueError); });
    }
}

void TformGleanor::InitWindow() {
    // Room left above the window for its title bar, which the screen's area must hold too.
    constexpr int kTitleBar = 40;
    // height() is the 764 that BuildLayout asked for. On a screen 1920 wide with 1920 by 1040
    // available, the window becomes 1820 by 764 at (50, 50).
    const QRect place = InitialWindowGeometry(InitialWindowWidth(PrimaryScreenLogicalWidth()),
                                              height(), PrimaryScreenAvailableArea(), kTitleBar);
    resize(place.size());
    move(place.topLeft());
}

// ---------------------------------------------------------------------------------------------
// Showing the session

void TformGleanor::RunHandler(const std::function<void()>& handler) {
    // The error is kept while the views are refreshed and shown last. The handler itself need not
    // redraw anything: changing the session is enough.
    std::exception_ptr error;
    try {
        handler();
    } catch (...) {
        error = std::current_exception();
    }
    // Show the state the handler left before the box, so the user sees what a failure kept.
    RefreshViews();
    if (error) dialogs_.ShowError(Q(ErrorText(error)));
}

void TformGleanor::RefreshViews() {
    // Everything shown is read from the session again, whichever handler ran. What is costly to
    // fill or belongs to the user is guarded below by a remembered counter or pointer, so calling
    // this often stays cheap.
    const TShown& shown = session_.Shown();
    laFilenaam->SetText(Q(shown.settingsFileReport));
    laFooter1->SetText(Q(shown.readDirectory));
    laFooter2->SetText(Q(shown.writeDirectory));
    laFooter3->SetText(Q(shown.statusLine));
    laFooter5->SetText(Q(shown.scanReport));
    edLeesDir->setText(Q(shown.chosenReadDirectory));
    edSchrijfDir->setText(Q(shown.chosenWriteDirectory));
    edAvailableLabels->setText(Q(shown.chosenCatalogueFile));
    laZoekOp->setText(Q(shown.searchFor));
    laPatternMessage->setText(Q(shown.patternMessage));
    laFilterMessage->setText(Q(shown.filterMessage));
    laAantalGevondenFiles->setText(Q(shown.filesFound));
    laAantalGevondenItems->setText(Q(shown.itemsFound));
    // The busy test is needed because handlers such as the one for a double click on a hit still
    // run during long work, and their refresh must not enable saving.
    miSave->setEnabled(shown.canSaveResults && !Busy());
    OpenDialoog.InitialDir = Q(shown.openDialogFolder);
    // What the user typed stays until the settings are shown again.
    if (shown.settingsShown != shownSettings_) {
        edTitel->setText(Q(shown.title));
        edDescription->setText(Q(shown.description));
        // Setting the index would otherwise send the signal for a user's choice, which writes the
        // value back into the session and enters RefreshViews a second time.
        const QSignalBlocker quiet(cmbOnleesbaar);
        cmbOnleesbaar->setCurrentIndex(session_.SkipUnreadable() ? 1 : 0);
        shownSettings_ = shown.settingsShown;
    }

    // The lists are compared by address, not by content, so a very long list is not filled in
    // again after each click. A changed list must come as a new object to be noticed here.
    if (session_.Found().get() != shownFiles_) {
        lbLabelfilesModel->SetItems(session_.Found()->Items());
        shownFiles_ = session_.Found().get();
        laLabelfilesHint->setVisible(session_.Found()->Count() == 0);
    }
    sgZoekResultatenModel->Refresh();
    // The counter tells a new set of hits from a refresh of the same one. It is noted before the
    // filter is applied, so a refresh entered from within does not start the same work again.
    if (session_.HitsResets() != shownHitsResets_) {
        // A new search: its rows in search order, under the filter the field still holds.
        shownHitsResets_ = session_.HitsResets();
        DropArranging();
        // Shown after a handler's own error, if any: nothing may leave here for the event loop.
        try {
            if (!edFilter->text().isEmpty()) edFilterChange();
        } catch (...) {
            dialogs_.ShowError(Q(ErrorText(std::current_exception())));
        }
    }
    sgFilesMetLabelModel->Refresh();
    // Set at each refresh, because Qt moves the indicator by itself at a click on the header. What
    // stays is the sort the session reports, or no indicator at -1.
    const TSortState& sort = session_.Hits().Sort();
    sgFilesMetLabel->horizontalHeader()->setSortIndicator(
        sort.Sorted() ? static_cast<int>(sort.column) : -1,
        sort.direction == TSortState::TDirection::kDescending ? Qt::DescendingOrder
                                                              : Qt::AscendingOrder);
    // Until hits have been set for the first time the counter is 0 and the count stays empty.
    laShownCount->setText(shownHitsResets_ ? Q(session_.Hits().CountText()) : QString());
    btSaveShown->setEnabled(shown.canSaveResults && !Busy());
    RefreshChecks();
    if (session_.Overview() != tiOverview->Overview()) tiOverview->SetOverview(session_.Overview());

    ShowLog();
}

void TformGleanor::ShowLog() {
    // The log only grows between clears: only what is new is added, and the view follows the
    // newest line unless the user scrolled up to read.
    const TLines& log = session_.Log();
    QScrollBar* bar = meRommel->verticalScrollBar();
    // Must be read before lines are added: afterwards the maximum has grown, and a view that stood
    // at the end would no longer seem to.
    const bool atEnd = bar->value() == bar->maximum();
    if (log.Generation() != rommelGeneration_) {
        meRommel->clear();
        rommelGeneration_ = log.Generation();
        rommelLines_ = 0;
    }
    if (rommelLines_ < log.Count()) {
        // A log of 5,000 new lines goes in as 2,000, 2,000 and 1,000, in three turns of the event
        // loop.
        const std::size_t last = std::min(log.Count(), rommelLines_ + kRommelSlice);
        QString added;
        for (std::size_t i = rommelLines_; i < last; ++i) {
            // The break comes before each line but the very first, so the memo starts with no
            // empty line and ends with none.
            if (i > 0) added += QLatin1Char('\n');
            added += Q(log[i]);
        }
        const int keep = bar->value();
        // A cursor of its own inserts at the end, so text the user has selected is neither
        // replaced nor deselected.
        QTextCursor end(meRommel->document());
        end.movePosition(QTextCursor::End);
        end.insertText(added);
        rommelLines_ = last;
        bar->setValue(atEnd ? bar->maximum() : keep);
    }
    // More is left: the timer calls this function again for the next slice, until the memo has
    // caught up with the log.
    if (rommelLines_ < log.Count()) rommelTimer_->start();
}

void TformGleanor::Show(const TOutcome& outcome) {
    // An outcome without a tab leaves the user where they are.
    if (outcome.tab) tcData->setCurrentWidget(TabWidget(*outcome.tab));
    if (!outcome.notice.empty()) {
        laMelding->setText(Q(outcome.notice));
        laMelding->show();
        // Starting a timer that still runs begins its time again, so a second notice also stays
        // for the full eight seconds.
        meldingTimer_->start();
    }
    // The box lists a few; "Rommel" lists them all.
    constexpr std::size_t kListed = 20;
    if (!outcome.skipped.empty()) {
        dialogs_.ShowWarning(QStringLiteral("Files skipped"),
                             Q(SkippedReport(outcome.skipped, kListed)));
    }
}

QWidget* TformGleanor::TabWidget(TTab tab) const {
    // There is no default case, so a compiler that checks enums can point out a tab added later.
    // The return after the switch serves a value outside the enum.
    switch (tab) {
        case TTab::Settings:
            return tiSettings;
        case TTab::LabelFiles:
            return tiLabelfiles;
        case TTab::AvailableLabels:
            return tibeschikbareLabelsVolledig;
        case TTab::FilesMetLabel:
            return tiFilesMetLabel;
        case TTab::Rommel:
            return tiRommel;
        case TTab::Checks:
            return tiChecks;
        case TTab::Overview:
            return tiOverview;
    }
    return tiLabelfiles;
}

// ---------------------------------------------------------------------------------------------
// Long work

void TformGleanor::StartJob(std::unique_ptr<TJob> job) {
    // One piece of work at a time: what would start another is disabled while one runs.
    if (!job || Busy()) return;
    // Long work may replace the grid a sort or filter reads: they are stopped first.
    DropArranging();
    meldingTimer_->stop();
    laMelding->hide();
    // Asked before the job is moved into the runner, after which the pointer here is empty.
    const bool stoppable = job->Stoppable();
    // SetBusy turns cancelling on for any work, so the two lines after it must follow to narrow
    // that to work that can be stopped. All this is done before Start(), so the first progress
    // meets a bar that is already visible.
    SetBusy(true);
    btCancel->setEnabled(stoppable);
    scCancel->setEnabled(stoppable);
    // The first progress comes from within Start(), the end never does.
    laProgress->clear();
    runner_->Start(std::move(job));
}

void TformGleanor::JobFinished(const TOutcome& outcome) {
    // The controls come back first and the views are redrawn next. Show is last, since it may open
    // a box, and behind that box the new results should already stand.
    SetBusy(false);
    RefreshViews();
    Show(outcome);
}

void TformGleanor::JobFailed(const std::exception_ptr& error) {
    // The window leaves its busy state before RunHandler refreshes the views and shows the error,
    // so the user does not read the box over a progress bar that still runs.
    SetBusy(false);
    RunHandler([&] { std::rethrow_exception(error); });
}

void TformGleanor::CancelWork() {
    // Cancel() asks and does not wait. The busy state therefore stays until the runner reports the
    // end, and the text tells the user that the request was heard. If there was nothing to cancel,
    // nothing changes.
    if (!runner_->Cancel()) return;
    btCancel->setEnabled(false);
    laProgress->setText(Q(kStoppingText));
}

void TformGleanor::SetBusy(bool busy) {
    // Nothing that changes the program's state can be asked for while work runs, so that no
    // click waits to be replayed when it ends.
    for (QAction* action : {miSelectLabelsFiles, miOpenAvialable, miSave}) {
        action->setEnabled(!busy);
    }
    tiOverview->btSaveOverview->setEnabled(!busy && session_.Overview() != nullptr);
    // The grid of hits is missing here on purpose of use: its rows can still be scrolled, opened
    // and copied during the work, while sorting by the header is switched off below. Exit stays
    // enabled too, and closeEvent stops the work.
    for (QWidget* control : std::initializer_list<QWidget*>{
             btZoekLabels, cbDoAll, btOpenLeesDir, btOpenSchrijfDir, btSelecteerBeschikbareLabels,
             btSlaInstellingenOp, sgZoekResultaten, cmbOnleesbaar, edPattern, cbPatternRegex,
             edFilter, cbFilterRegex}) {
        control->setEnabled(!busy);
    }
    sgFilesMetLabel->horizontalHeader()->setSectionsClickable(!busy);
    // Being idle is not enough for these: each also needs something to save or check. For miSave
    // this line corrects what the loop above has just set.
    miSave->setEnabled(!busy && session_.Shown().canSaveResults);
    btSaveShown->setEnabled(!busy && session_.Shown().canSaveResults);
    miCheckLabels->setEnabled(!busy && session_.Found()->Count() > 0);
    btSaveCheckReport->setEnabled(!busy && session_.Check());
    scCancel->setEnabled(busy);
    btCancel->setEnabled(busy);
    paProgress->setVisible(busy);
    // The cursor is the application's: whatever way the work ends, it is given back once.
    if (busy && !busyCursor_) QApplication::setOverrideCursor(Qt::BusyCursor);
    if (!busy && busyCursor_) QApplication::restoreOverrideCursor();
    busyCursor_ = busy;
}

void TformGleanor::ShowProgress(const TProgressSnapshot& p) {
    // The job's kind can be asked for only while there is a running job, so progress that arrives
    // without one is ignored.
    if (!runner_->Busy()) return;
    const TProgressText shown = ProgressText(runner_->Job().Kind(), p);
    if (shown.permille < 0) {
        pbProgress->setRange(0, 0);  // a busy bar: the amount of work is not known
    } else {
        // The scale is in thousandths: a value of 250 fills a quarter of the bar and reads 25%.
        // The range is set each time because the busy bar above may have made it 0 to 0.
        pbProgress->setRange(0, 1000);
        pbProgress->setValue(shown.permille);
    }
    laProgress->setText(Q(shown.text));
}

void TformGleanor::closeEvent(QCloseEvent* event) {
    if (Busy()) {
        // The window still stands: what the work left and its error are shown as after any
        // handler, the log in "Rommel" and the error in its box.
        RunHandler([this] { runner_->Stop(); });
        SetBusy(false);
    }
    event->accept();
}

// ---------------------------------------------------------------------------------------------
// Handlers

void TformGleanor::miExitClick() { close(); }

void TformGleanor::btOpenLeesDirClick() {
    // The dialog starts in this folder and writes the chosen one back into the same variable. A
    // cancelled dialog is passed on as no value, so the session and not this handler decides what
    // that means. RunHandler then shows the new folder.
    QString folder = Q(session_.LeesDir());
    const bool confirmed =
        dialogs_.SelectDirectory(QStringLiteral("Select your default reading directory "), folder);
    session_.ChooseReadDirectory(confirmed ? std::optional<std::string>(S(folder)) : std::nullopt);
}

void TformGleanor::btOpenSchrijfDirClick() {
    QString folder = Q(session_.SchrijfDir());
    const bool confirmed =
        dialogs_.SelectDirectory(QStringLiteral("Select your default writting directory "), folder);
    session_.ChooseWriteDirectory(confirmed ? std::optional<std::string>(S(folder)) : std::nullopt);
}

void TformGleanor::btSelecteerBeschikbareLabelsClick() {
    // The record is shared with miOpenAvialableClick and outlives both calls, so the starting
    // filter is set again each time.
    OpenDialoog.FilterIndex = 1;
    if (!dialogs_.ExecuteOpen(OpenDialoog)) return;
    session_.ChooseCatalogueFile(S(OpenDialoog.FileName));
}

void TformGleanor::btSlaInstellingenOpClick() {
    // Title and description are read from the fields only here; until then what the user typed is
    // unknown to the session. The folders and the catalogue file were passed to it when they were
    // chosen.
    session_.SaveSettings(S(edTitel->text()), S(edDescription->text()));
}

void TformGleanor::miOpenClick() {
    QString folder = Q(session_.LeesDir());
    const bool confirmed =
        dialogs_.SelectDirectory(QStringLiteral("Select your default reading directory "), folder);
    // Scanning may take long, so the session returns a job that StartJob runs. Its result reaches
    // the window through JobFinished.
    StartJob(session_.Scan(confirmed ? std::optional<std::string>(S(folder)) : std::nullopt));
}

void TformGleanor::miOpenAvialableClick() {
    OpenDialoog.FilterIndex = 1;
    OpenDialoog.FileName = Q(session_.Settings().fnAvailableLabels);
    if (!dialogs_.ExecuteOpen(OpenDialoog)) return;
    // The catalogue is opened at once, not as a job: the outcome is shown here, and RunHandler
    // refreshes the grid after it.
    Show(session_.OpenCatalogue(S(OpenDialoog.FileName)));
}

void TformGleanor::sgZoekResultatenCellClick(int /*column*/, int row) {
    // The column plays no part: a click anywhere in the row means its label.
    session_.ClickCatalogueRow(row);
}

void TformGleanor::miSearchLabelClick() { Show(session_.ShowCatalogue()); }

void TformGleanor::cbDoAllChange() { session_.SetDoAll(cbDoAll->isChecked()); }

void TformGleanor::cmbOnleesbaarChange() {
    session_.SetSkipUnreadable(cmbOnleesbaar->currentIndex() == 1);
}

void TformGleanor::btZoekLabelsClick() { StartJob(session_.Search()); }

void TformGleanor::miSaveClick() {
    // The name is proposed anew at each save, so it fits the present results and not those of the
    // save before.
    SaveDialoog.FileName = Q(session_.ProposeResultsName());
    SaveDialoog.FilterIndex = 1;
    if (!dialogs_.ExecuteSave(SaveDialoog)) return;
    StartJob(session_.SaveResults(S(SaveDialoog.FileName)));
}

// ---------------------------------------------------------------------------------------------
// Working with the hits

void TformGleanor::sgZoekResultatenSelect(const std::vector<int>& rows) {
    session_.SelectCatalogueRows(rows);
}

void TformGleanor::edPatternChange() {
    // Runs at each change of the text and also when the box for regular expressions changes, since
    // the same text then means something else. The session's message about the pattern appears
    // with the refresh.
    session_.SetCataloguePattern(S(edPattern->text()), cbPatternRegex->isChecked());
}

void TformGleanor::sgFilesMetLabelHeaderClick(int column) {
    // Tested before the cast, which would turn -1 into an enormous column number.
    if (column < 0) return;
    Arrange(session_.SortHits(static_cast<std::size_t>(column)), false);
}

void TformGleanor::edFilterChange() {
    // Called for each change in the field, and by RefreshViews when new hits arrive while the
    // field still holds a text. Arrange sees to it that fast typing does not queue up one filter
    // per letter.
    Arrange(
        session_.FilterHits(S(edFilter->text()),
                            cbFilterRegex->isChecked() ? TFilterKind::kRegex : TFilterKind::kText),
        true);
}

void TformGleanor::btSaveShownClick() {
    SaveDialoog.FileName = Q(session_.ProposeResultsName());
    SaveDialoog.FilterIndex = 1;
    if (!dialogs_.ExecuteSave(SaveDialoog)) return;
    // Differs from miSaveClick in the job it starts: this one saves the rows the filter leaves, in
    // their present order.
    StartJob(session_.SaveShownRows(S(SaveDialoog.FileName)));
}

QString TformGleanor::HitPath(int row) const {
    const THitsView& hits = session_.Hits();
    // An absent current index has row -1 and gives an empty path, which the callers take as
    // nothing to do.
    if (row < 0 || static_cast<std::size_t>(row) >= hits.ShownCount()) return {};
    // The grid's row number is a position among the rows shown. ShownRow turns it into the row of
    // the full results, where column 1 holds the path.
    const std::string_view path = session_.Results().Cell(1, hits.ShownRow(row));
    // The cell holds the bytes of a file name, so it is decoded as one and not as plain text. The
    // length is passed because a string_view need not end in a zero.
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

std::vector<int> TformGleanor::SelectedHitRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : sgFilesMetLabel->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    // With nothing selected the current cell's row counts as the selection, so the copy still has
    // a row to work on.
    if (rows.empty() && sgFilesMetLabel->currentIndex().isValid()) {
        rows.push_back(sgFilesMetLabel->currentIndex().row());
    }
    // Sorted into screen order, whatever the order in which the rows were clicked.
    std::sort(rows.begin(), rows.end());
    return rows;
}

namespace {
// The desktop could not open `path`: an error naming it.
[[noreturn]] void NotOpened(const QString& path) {
    Error error("The desktop has no application to open this with");
    // encodeName undoes the decodeName of HitPath, so the error carries the path as bytes again,
    // and ErrorText can name it in the box.
    error.SetFile(QFile::encodeName(path).toStdString());
    throw error;
}
}  // namespace

void TformGleanor::sgFilesMetLabelDblClick(int row) {
    const QString path = HitPath(row);
    if (path.isEmpty()) return;
    if (!dialogs_.OpenWithDesktop(path)) NotOpened(path);
}

void TformGleanor::miOpenHitClick() {
    // Takes the same way as a double click. Without a current row the number is -1, and HitPath
    // ends it there.
    sgFilesMetLabelDblClick(sgFilesMetLabel->currentIndex().row());
}

void TformGleanor::miShowHitFolderClick() {
    const QString path = HitPath(sgFilesMetLabel->currentIndex().row());
    if (path.isEmpty()) return;
    // The folder is taken from the path's text, and an error names the folder, since that is what
    // was to be opened.
    const QString folder = QFileInfo(path).absolutePath();
    if (!dialogs_.OpenWithDesktop(folder)) NotOpened(folder);
}

void TformGleanor::miCopyHitPathClick() {
    const QString path = HitPath(sgFilesMetLabel->currentIndex().row());
    if (!path.isEmpty()) QGuiApplication::clipboard()->setText(path);
}

void TformGleanor::miCopyHitRowsClick() {
    const THitsView& hits = session_.Hits();
    std::vector<std::uint32_t> rows;
    for (const int row : SelectedHitRows()) {
        // If the filter shows rows 4, 9 and 12 of the results, selecting the first and third
        // copies 4 and 12. A row beyond those shown is left out, as it has no counterpart in the
        // results.
        if (row >= 0 && static_cast<std::size_t>(row) < hits.ShownCount()) {
            rows.push_back(hits.ShownRow(static_cast<std::size_t>(row)));
        }
    }
    // With no row to copy, the clipboard keeps what it held.
    if (!rows.empty())
        QGuiApplication::clipboard()->setText(Q(TextFileRows(session_.Results(), rows)));
}

bool TformGleanor::Arranging() const {
    // Waiting work counts as well, so the answer stays true in the moment between the end of one
    // sort or filter and the start of the next.
    return arrangeRunner_->Busy() || pendingSort_ || pendingFilter_;
}

void TformGleanor::Arrange(std::unique_ptr<TJob> job, bool filter) {
    // There is one waiting place for a sort and one for a filter, and a newer job replaces the one
    // waiting in its place. Typing "abc" fast may start the filter for "a", cancel it for "ab",
    // and then replace "ab" by "abc" before it ever starts. A running sort is not cancelled by a
    // filter, nor a filter by a sort.
    if (!job) return;
    // The running work of the same kind is outdated: its result would be dropped anyway.
    if (arrangeRunner_->Busy() && arrangingFilter_ == filter) arrangeRunner_->Cancel();
    (filter ? pendingFilter_ : pendingSort_) = std::move(job);
    // Starts the job now if the runner is free. Otherwise the end of the running one, cancelled or
    // not, starts it.
    StartArranging();
}

void TformGleanor::StartArranging() {
    if (arrangeRunner_->Busy() || Busy()) return;
    // A waiting sort goes before a waiting filter. With neither waiting, next is the empty sort
    // place and the function returns.
    const bool filter = !pendingSort_ && pendingFilter_;
    std::unique_ptr<TJob>& next = filter ? pendingFilter_ : pendingSort_;
    if (!next) return;
    arrangingFilter_ = filter;
    // Moving the job out leaves its place empty, so that Arrange can put a newer one there while
    // this one runs. arrangingFilter_ is set before, because Arrange compares it to know what it
    // may cancel.
    arrangeRunner_->Start(std::move(next));
}

void TformGleanor::DropArranging() {
    // The waiting places are emptied before the runner is stopped, so that an end reported
    // meanwhile finds nothing more to start. Afterwards no sort or filter reads the session, which
    // its callers need before they replace the hits or let the session go.
    pendingSort_.reset();
    pendingFilter_.reset();
    try {
        arrangeRunner_->Stop();
    } catch (...) {
        // Dropped with the work: a new grid or long work follows, and the field says nothing
        // wrong about it.
    }
}

void TformGleanor::btSaveOverviewClick() {
    OverviewDialoog.FilterIndex = 1;
    if (!dialogs_.ExecuteSave(OverviewDialoog)) return;
    // Like the other saves this is a job, so the window shows its progress and keeps the
    // overview's save button disabled until it ends.
    StartJob(session_.SaveOverview(S(OverviewDialoog.FileName)));
}

void TformGleanor::OverviewLabelClick(const QString& label) {
    // The click changes only the session; the refresh that follows in RunHandler brings the result
    // to the window.
    session_.ClickOverviewLabel(S(label));
}

}  // namespace gleanor
