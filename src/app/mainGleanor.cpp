#include "app/mainGleanor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

#include "app/ImageLijst.h"
#include "app/MenuBarStyle.h"
#include "app/StringGridModel.h"
#include "app/StringListModel.h"
#include "app/WindowGeometry.h"
#include "core/AvailableLabels.h"
#include "core/BatchSearch.h"
#include "core/Collation.h"
#include "core/Discovery.h"
#include "core/ErrorBoxText.h"
#include "core/FormatSettings.h"
#include "core/LabelSearch.h"
#include "core/Paths.h"
#include "core/ResultsExport.h"
#include "core/VariantBoolean.h"
#include "core/defSettingsGleanor.h"

namespace gleanor {

namespace {

const char* const kDefaultDescription =
    "Gleanor is a program that helps you to collect the label results from  one or more "
    "labelled files";
const char* const kFolderTooltip =
    "Dit is de standaard map waar het Excel-bestand met de fokaanvragen ligt opgeslagen";
const char* const kHint =
    "(select at the right side the label you want to search for. Once done, click on the Search "
    "box above)";
const int kGridRows = 100;

QString Q(const std::string& text) { return QString::fromStdString(text); }

std::string S(const QString& text) { return text.toStdString(); }

// Adds `widget` to a vertical layout with the given margins around it.
void AddWithMargins(QVBoxLayout* layout, QWidget* widget, int left, int top, int right,
                    int bottom) {
    auto* box = new QVBoxLayout;
    box->setContentsMargins(left, top, right, bottom);
    box->setSpacing(0);
    box->addWidget(widget);
    layout->addLayout(box);
}

QFont Bold(QFont font) {
    font.setBold(true);
    return font;
}

void FillGold(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(QStringLiteral("gold")));
    widget->setPalette(palette);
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
    field->setToolTip(QString::fromUtf8(kFolderTooltip));
    layout->addWidget(icon);
    layout->addWidget(field, 1);
    return row;
}

void SetUpGrid(QTableView* view, QAbstractItemModel* model, const std::vector<int>& widths) {
    view->setModel(model);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    view->verticalHeader()->hide();
    // Fixed, uniform row heights: the view never measures rows, so a million rows stay smooth.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view->horizontalHeader()->setMinimumSectionSize(20);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    view->horizontalHeader()->setTextElideMode(Qt::ElideRight);
    for (std::size_t i = 0; i < widths.size(); ++i) {
        if (widths[i] > 0) view->horizontalHeader()->resizeSection(static_cast<int>(i), widths[i]);
    }
}

}  // namespace

TformGleanor::TformGleanor(IDialogs& dialogs, QWidget* parent)
    : QMainWindow(parent),
      dialogs_(dialogs),
      sgZoekResultatenCells(CatalogueGridHeaders(), kGridRows),
      sgFilesMetLabelCells(ResultsGridHeaders(), kGridRows) {
    sgZoekResultatenModel = std::make_unique<TStringGridModel>(sgZoekResultatenCells);
    sgFilesMetLabelModel = std::make_unique<TStringGridModel>(sgFilesMetLabelCells);
    lbLabelfilesModel = std::make_unique<TStringListModel>();
    BuildLayout();
    ConnectHandlers();
    FormCreate();
}

TformGleanor::~TformGleanor() = default;

// ---------------------------------------------------------------------------------------------
// Layout

void TformGleanor::BuildLayout() {
    setWindowTitle(QStringLiteral("Gleanor"));
    resize(1470, 764);
    OpenDialoog.Filter = QStringLiteral("XML-file|*.xml|Text-file|*.txt|All files|*.*");
    SaveDialoog.Filter =
        QStringLiteral("xml-file|*.xml|srt-file|*.srt|txt-file|*.txt|All files|*.*");
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);

    BuildHeader();
    layout->addWidget(ToolBar1);
    BuildMenu();
    AddWithMargins(layout, mbCorrector, 0, 0, 0, 5);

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
    layout->addWidget(tcData, 1);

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
    mbCorrector->setNativeMenuBar(false);
    mbCorrector->setFixedHeight(24);
    // One style for every menu bar, owned by the application so it outlives them all.
    static QPointer<TMenuBarStyle> style;
    if (style.isNull()) {
        style = new TMenuBarStyle;
        style->setParent(qApp);
    }
    mbCorrector->setStyle(style);

    miExit =
        mbCorrector->addAction(ImageLijst(QStringLiteral("logout-sketch")), QStringLiteral("Exit"));
    miLabelsMenu = new QMenu(QStringLiteral("Label files"), mbCorrector);
    miLabelsMenu->setIcon(ImageLijst(QStringLiteral("documents-symbol")));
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
    edTitel = new QLineEdit(gbSettings);
    AddWithMargins(layout, edTitel, 20, 0, 20, 10);
    Label15 = new QLabel(QStringLiteral("Description"), gbSettings);
    Label15->setFont(Bold(Label15->font()));
    AddWithMargins(layout, Label15, 20, 0, 20, 0);
    edDescription = new QLineEdit(gbSettings);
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

    Panel1 = new QWidget(gbSettings);
    Panel1->setFixedHeight(40);
    AddWithMargins(layout, Panel1, 20, 0, 20, 0);

    Panel7 = new QFrame(gbSettings);
    Panel7->setFrameShape(QFrame::StyledPanel);
    Panel7->setFrameShadow(QFrame::Raised);
    Panel7->setFixedHeight(40);
    auto* panelLayout = new QHBoxLayout(Panel7);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    btSlaInstellingenOp = new QToolButton(Panel7);
    btSlaInstellingenOp->setText(QStringLiteral("Save these settings"));
    btSlaInstellingenOp->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btSlaInstellingenOp->setAutoRaise(true);
    btSlaInstellingenOp->setFont(Bold(btSlaInstellingenOp->font()));
    btSlaInstellingenOp->setFixedSize(141, 25);
    auto* buttonBox = new QVBoxLayout;
    buttonBox->setContentsMargins(0, 5, 0, 10);
    buttonBox->addWidget(btSlaInstellingenOp);
    panelLayout->addLayout(buttonBox);
    laFilenaam = new QLabel(Panel7);
    auto* nameBox = new QVBoxLayout;
    nameBox->setContentsMargins(20, 5, 0, 10);
    nameBox->addWidget(laFilenaam);
    panelLayout->addLayout(nameBox, 1);
    AddWithMargins(layout, Panel7, 20, 0, 20, 0);

    layout->addStretch(1);
    laFooter5 = new QLabel(gbSettings);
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
    lbLabelfiles->setUniformItemSizes(true);
    lbLabelfiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(lbLabelfiles);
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
    AddWithMargins(layout, laZoekOp, 5, 0, 5, 5);
    btZoekLabels = new QPushButton(ImageLijst(QStringLiteral("search")),
                                   QStringLiteral("Search for files with this label"), gbSearch);
    // The caption must fit the narrow search box whatever the desktop's font size.
    const int room = 197 - 2 * 5 - 16 - 12;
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
    laAantalGevondenFiles = new QLabel(QStringLiteral("Nothing found"), gbSearch);
    AddWithMargins(layout, laAantalGevondenFiles, 5, 5, 5, 5);
    laAantalGevondenItems = new QLabel(QStringLiteral("Nothing found"), gbSearch);
    AddWithMargins(layout, laAantalGevondenItems, 5, 5, 5, 5);
    tabLayout->addWidget(gbSearch);

    sgZoekResultaten = new QTableView(tibeschikbareLabelsVolledig);
    SetUpGrid(sgZoekResultaten, sgZoekResultatenModel.get(), {25, 79, 95, 183, 663, 0});
    tabLayout->addWidget(sgZoekResultaten, 1);
}

void TformGleanor::BuildFilesMetLabelTab() {
    tiFilesMetLabel = new QWidget;
    auto* layout = new QVBoxLayout(tiFilesMetLabel);
    layout->setContentsMargins(0, 0, 0, 0);
    sgFilesMetLabel = new QTableView(tiFilesMetLabel);
    SetUpGrid(sgFilesMetLabel, sgFilesMetLabelModel.get(), {25, 359, 135, 63, 68, 122, 127, 802});
    layout->addWidget(sgFilesMetLabel);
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
    for (QLabel** label : {&laFooter1, &laFooter2, &laFooter3}) {
        *label = new QLabel(reFooter);
        (*label)->setFixedHeight(20);
        AddWithMargins(layout, *label, 10, 3, 10, 0);
    }
    layout->addStretch(1);
}

void TformGleanor::ConnectHandlers() {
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
    connect(sgZoekResultaten, &QTableView::clicked, this, [this](const QModelIndex& index) {
        const int column = index.column();
        const int row = index.row();
        RunHandler([this, column, row] { sgZoekResultatenCellClick(column, row); });
    });
}

// ---------------------------------------------------------------------------------------------
// Start-up

void TformGleanor::FormCreate() {
    SetProgramFormats();
    InitWindow();
    SetSettingsLocation();
    gevondenLabelfiles = std::make_unique<TFoundFiles>(LabelCollator::Instance());
    LoadOrCreateSettings();
    LoadCatalogueAtStartUp();
    zoekwoord.clear();
    Text1->setText(QString::fromUtf8(kHint));
    tcData->setCurrentWidget(tiLabelfiles);
    RefreshViews();
}

void TformGleanor::InitWindow() {
    resize(InitialWindowWidth(PrimaryScreenLogicalWidth()), height());
    move(50, 50);
    miSave->setEnabled(false);
    laFooter5->setText(QString());
}

void TformGleanor::LoadOrCreateSettings() {
    if (FileExists(settingsPath)) {
        settingsDoc = LoadSettings(settingsPath);
        laFilenaam->setText(Q("Settingfile " + settingsPath + " succesful read"));
    } else {
        if (!DirectoryExists(settingsDir)) {
            // A new account may not have its configuration folder yet, so the missing parents
            // are made too. A failure shows when the file cannot be written below.
            std::error_code ignored;
            std::filesystem::create_directories(ToFsPath(settingsDir), ignored);
        }
        settingsDoc = NewSettings();
        settingsDoc->SetTitel("Gleanor");
        settingsDoc->SetAuteur("Quillmoor");
        settingsDoc->SetBeschrijving(kDefaultDescription);
        settingsDoc->SetLeesdir(SettingsFolder());
        const auto files = settingsDoc->Files();
        files->SetAttribute("use", false);
        files->SetFn_results("");
        files->SetFn_availablelabels("");
        settingsDoc->OwnerDocument()->SaveToFile(settingsPath);
        laFilenaam->setText(Q("Settingfile " + settingsPath + " succesful created"));
    }
    ReadSettings();
    ShowSettings();
}

void TformGleanor::ReadSettings() {
    progTitle = settingsDoc->Titel();
    settingsDoc->Auteur();
    progDescription = settingsDoc->Beschrijving();
    leesDir = IncludeTrailingDelimiter(settingsDoc->Leesdir());
    schrijfDir = IncludeTrailingDelimiter(settingsDoc->Schrijfdir());
    const auto files = settingsDoc->Files();
    VariantToBoolean(files->GetAttribute("use"));  // only checked: nothing depends on it
    fnResults = files->Fn_results();
    fnAvailableLabels = files->Fn_availablelabels();
    OpenDialoog.InitialDir = Q(leesDir);
}

void TformGleanor::ShowSettings() {
    edTitel->setText(Q(progTitle));
    edDescription->setText(Q(progDescription));
    edLeesDir->setText(Q(leesDir));
    edSchrijfDir->setText(Q(schrijfDir));
    edAvailableLabels->setText(Q(fnAvailableLabels));
    laFooter1->setText(Q(leesDir));
    laFooter2->setText(Q(schrijfDir));
    laFooter3->setText(Q(fnAvailableLabels));
}

void TformGleanor::LoadCatalogueAtStartUp() {
    if (!FileExists(fnAvailableLabels)) return;
    de_Labels = xml::de_labels::LoadLabels(fnAvailableLabels);
    FillAvailableLabels();
    edAvailableLabels->setText(Q(fnAvailableLabels));
}

// ---------------------------------------------------------------------------------------------
// Handlers

void TformGleanor::RunHandler(const std::function<void()>& handler) {
    std::string message;
    bool failed = false;
    try {
        handler();
    } catch (const std::exception& e) {
        failed = true;
        message = e.what();
    } catch (...) {
        failed = true;
        message = "Unknown error";
    }
    // Show the state the handler left before the box, so the user sees what a failure kept.
    RefreshViews();
    if (failed) dialogs_.ShowError(Q(ErrorBoxText(message)));
}

void TformGleanor::RefreshViews() {
    sgZoekResultatenModel->Refresh();
    sgFilesMetLabelModel->Refresh();
    if (meRommelLines.Revision() != meRommelShown) {
        QStringList lines;
        lines.reserve(static_cast<qsizetype>(meRommelLines.Count()));
        for (const std::string& line : meRommelLines.Items()) lines << Q(line);
        meRommel->setPlainText(lines.join(QLatin1Char('\n')));
        meRommelShown = meRommelLines.Revision();
    }
}

void TformGleanor::miExitClick() { close(); }

void TformGleanor::btOpenLeesDirClick() {
    QString folder = Q(leesDir);
    const bool confirmed =
        dialogs_.SelectDirectory(QStringLiteral("Select your default reading directory "), folder);
    leesDir = S(folder);
    if (confirmed) edLeesDir->setText(Q(IncludeTrailingDelimiter(leesDir)));
}

void TformGleanor::btOpenSchrijfDirClick() {
    QString folder = Q(schrijfDir);
    const bool confirmed =
        dialogs_.SelectDirectory(QStringLiteral("Select your default writting directory "), folder);
    schrijfDir = S(folder);
    if (confirmed) edSchrijfDir->setText(Q(IncludeTrailingDelimiter(schrijfDir)));
}

void TformGleanor::btSelecteerBeschikbareLabelsClick() {
    OpenDialoog.FilterIndex = 1;
    if (!dialogs_.ExecuteOpen(OpenDialoog)) return;
    fnAvailableLabels = S(OpenDialoog.FileName);
    edAvailableLabels->setText(Q(fnAvailableLabels));
}

void TformGleanor::btSlaInstellingenOpClick() {
    settingsDoc->SetTitel(S(edTitel->text()));
    settingsDoc->SetBeschrijving(S(edDescription->text()));
    settingsDoc->SetLeesdir(IncludeTrailingDelimiter(S(edLeesDir->text())));
    settingsDoc->SetSchrijfdir(IncludeTrailingDelimiter(S(edSchrijfDir->text())));
    const auto files = settingsDoc->Files();
    files->SetFn_results(fnResults);
    files->SetFn_availablelabels(fnAvailableLabels);
    settingsDoc->OwnerDocument()->SaveToFile(settingsPath);
    const std::string name = ExtractFileName(settingsPath);
    laFilenaam->setText(Q("Settingfile " + name +
                          (FileExists(settingsPath) ? " correctly saved." : " was NOT saved!!")));
    ReadSettings();
    ShowSettings();
}

void TformGleanor::miOpenClick() {
    QString folder = Q(leesDir);
    const bool confirmed =
        dialogs_.SelectDirectory(QStringLiteral("Select your default reading directory "), folder);
    leesDir = S(folder);
    if (!confirmed) {
        laFooter3->setText(QStringLiteral("No label files looked at"));
        laFooter5->setText(QStringLiteral("No label files looked at"));
        return;
    }
    edLeesDir->setText(Q(IncludeTrailingDelimiter(leesDir)));
    gevondenLabelfiles->Clear();
    ScanLabelFiles(leesDir, *gevondenLabelfiles);
    lbLabelfilesModel->SetItems(gevondenLabelfiles->Items());
    const QString found =
        QString::number(gevondenLabelfiles->Count()) + QStringLiteral(" label files found");
    laFooter3->setText(found);
    laFooter5->setText(found);
}

void TformGleanor::miOpenAvialableClick() {
    OpenDialoog.FilterIndex = 1;
    OpenDialoog.FileName = Q(fnAvailableLabels);
    if (!dialogs_.ExecuteOpen(OpenDialoog)) return;
    fnAvailableLabels = S(OpenDialoog.FileName);
    de_Labels = xml::de_labels::LoadLabels(fnAvailableLabels);
    FillAvailableLabels();
    tcData->setCurrentWidget(tibeschikbareLabelsVolledig);
    edAvailableLabels->setText(Q(fnAvailableLabels));
}

void TformGleanor::FillAvailableLabels() {
    gleanor::FillAvailableLabels(*de_Labels, sgZoekResultatenCells);
}

void TformGleanor::sgZoekResultatenCellClick(int /*column*/, int row) {
    zoekwoord =
        row < 0 ? std::string() : sgZoekResultatenCells.Cell(3, static_cast<std::size_t>(row));
    laZoekOp->setText(Q(zoekwoord));
}

void TformGleanor::miSearchLabelClick() { tcData->setCurrentWidget(tibeschikbareLabelsVolledig); }

void TformGleanor::cbDoAllChange() {
    laZoekOp->setText(cbDoAll->isChecked() ? QStringLiteral("Search all labels") : Q(zoekwoord));
}

void TformGleanor::btZoekLabelsClick() {
    if (cbDoAll->isChecked()) {
        SearchAllLabels();
    } else {
        SearchLabel();
    }
}

void TformGleanor::SearchLabel() {
    const TSearchCounts counts = gleanor::SearchLabel(
        zoekwoord, *gevondenLabelfiles, sgFilesMetLabelCells, meRommelLines, mijn_Labels);
    laAantalGevondenFiles->setText(Q(FilesFoundText(counts.files)));
    laAantalGevondenItems->setText(Q(ItemsFoundText(counts.hits)));
    miSave->setEnabled(counts.files > 0);
    tcData->setCurrentWidget(tiFilesMetLabel);
}

void TformGleanor::SearchAllLabels() {
    TBatchState state;
    state.zoekwoord = zoekwoord;
    state.fnSave = fnSave;
    state.fnExcel = fnExcel;
    state.filesFoundText = S(laAantalGevondenFiles->text());
    state.itemsFoundText = S(laAantalGevondenItems->text());
    state.mijnLabels = mijn_Labels;
    // The batch leaves its state as far as it got, also when it fails: show that state.
    auto copyBack = [this, &state] {
        zoekwoord = state.zoekwoord;
        fnSave = state.fnSave;
        fnExcel = state.fnExcel;
        laAantalGevondenFiles->setText(Q(state.filesFoundText));
        laAantalGevondenItems->setText(Q(state.itemsFoundText));
        mijn_Labels = state.mijnLabels;
    };
    try {
        gleanor::SearchAllLabels(sgZoekResultatenCells, *gevondenLabelfiles, schrijfDir,
                                 TodayShortDate(), sgFilesMetLabelCells, meRommelLines, state);
    } catch (...) {
        copyBack();
        throw;
    }
    copyBack();
}

void TformGleanor::miSaveClick() {
    fnSave = ProposedResultsName(zoekwoord);
    SaveDialoog.FileName = Q(fnSave);
    SaveDialoog.FilterIndex = 1;
    if (!dialogs_.ExecuteSave(SaveDialoog)) return;
    fnSave = S(SaveDialoog.FileName);
    try {
        SaveResults();
    } catch (...) {
        meRommelLines.Add("Saved: " + fnSave);
        throw;
    }
    meRommelLines.Add("Saved: " + fnSave);
}

void TformGleanor::SaveResults() {
    gleanor::SaveResults(fnSave, zoekwoord, sgFilesMetLabelCells, TodayShortDate(), fnExcel,
                         meRommelLines);
}

}  // namespace gleanor
