// The save dialog as the program shows it: Qt's own file dialog, driven as a user drives it, must
// give back the proposed name as proposed, in the folder chosen, whatever the label holds.

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "app/QtDialogs.h"
#include "core/Paths.h"
#include "gui/GuiFixture.h"

namespace gleanor::test {
namespace {

// Answers the next file dialog shown as a user does: goes to `folder`, types `typed` over the
// proposed name when it is not empty, and presses Save. A message box shown meanwhile fails the
// test and is closed, so that nothing waits for a user who is not there.
class TSaveByHand : public QObject {
public:
    TSaveByHand(QString folder, QString typed)
        : folder_(std::move(folder)), typed_(std::move(typed)) {
        connect(&timer_, &QTimer::timeout, this, [this] { Look(); });
        timer_.start(10);
    }
    bool Pressed() const { return pressed_; }

private:
    void Look() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            ADD_FAILURE() << "a message box was shown: " << box->text().toStdString();
            box->reject();
            return;
        }
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog || pressed_) return;
        dialog->setDirectory(folder_);
        if (!typed_.isEmpty()) {
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed_);
        }
        QPushButton* save = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save);
        ASSERT_NE(save, nullptr);
        ASSERT_TRUE(save->isEnabled());
        pressed_ = true;
        save->click();
    }

    QString folder_;
    QString typed_;
    QTimer timer_;
    bool pressed_ = false;
};

// Qt's own dialog, as on a desktop without a native one.
class SaveDialogTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    }
    void TearDown() override {
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, false);
        GuiTest::TearDown();
    }
};

TEST_F(SaveDialogTest, TheProposedNameComesBackAsProposedInTheChosenFolder) {
    const std::string folder = work.MakeDir("chosen");
    struct Case {
        const char* preset;  // the name the program proposes
        const char* typed;   // what the user types over it ("": nothing)
        const char* saved;   // the name the dialog must give back
    };
    for (const Case& c :
         {Case{"Results_quote_\"Q\".xml", "", "Results_quote_\"Q\".xml"},
          Case{"Results_a\"b.xml", "", "Results_a\"b.xml"},
          Case{"Results_\"x\" \"y\".xml", "", "Results_\"x\" \"y\".xml"},
          Case{"Results_a_ b .xml", "", "Results_a_ b .xml"},
          Case{"Results_ lead.xml", "", "Results_ lead.xml"},
          Case{"Results_*.xml", "", "Results_*.xml"}, Case{"Results_?.xml", "", "Results_?.xml"},
          Case{"Results_back\\slash.xml", "", "Results_back\\slash.xml"},
          Case{"Results_quote_\"Q\".xml", "mine_\"2\".xml", "mine_\"2\".xml"},
          // A name the user puts in quotes is taken without them, as Qt's dialog does.
          Case{"Results_x.xml", "\"typed name.xml\"", "typed name.xml"}}) {
        SCOPED_TRACE(c.preset + std::string(" / ") + c.typed);
        TQtDialogs real;
        TFileDialoog dialog;
        dialog.Filter = QStringLiteral("xml-file|*.xml|All files|*.*");
        dialog.FileName = QString::fromUtf8(c.preset);
        const TSaveByHand user(Q(folder), QString::fromUtf8(c.typed));

        ASSERT_TRUE(real.ExecuteSave(dialog));

        EXPECT_TRUE(user.Pressed());
        EXPECT_EQ(S(dialog.FileName), folder + "/" + c.saved);
    }
}

// A dialog answered from the script, but for the save dialog, which is Qt's own.
class TRealSaveDialog : public TScriptedDialogs {
public:
    bool ExecuteSave(TFileDialoog& dialog) override { return real_.ExecuteSave(dialog); }

private:
    TQtDialogs real_;
};

TEST_F(SaveDialogTest, ALabelWithQuotesIsSavedUnderItsProposedNames) {
    work.Write("r/q_labels.xml",
               "<mijnlabels><mijnlabel startrij=\"1\" eindrij=\"2\" starttijd=\"3\" eindtijd=\"4\">"
               "<naam>quote_\"Q\"</naam><tekst>t</tekst></mijnlabel></mijnlabels>");
    const std::string catalogue =
        work.Write("cat.xml", "<labels><label><naam>quote_\"Q\"</naam></label></labels>");
    const std::string folder = work.MakeDir("out/chosen");
    TRealSaveDialog mixed;
    window = std::make_unique<TformGleanor>(mixed);
    ui = TUi(*window);
    mixed.Confirm(Kind::Folder, Q(work.PathOf("r")));
    ui.miSelectLabelsFiles->trigger();
    WaitIdle();
    mixed.Confirm(Kind::Open, Q(catalogue));
    ui.miOpenAvialable->trigger();
    emit ui.sgZoekResultaten->clicked(ui.sgZoekResultaten->model()->index(0, 3));
    ui.btZoekLabels->click();
    WaitIdle();
    ASSERT_TRUE(ui.miSave->isEnabled());

    const TSaveByHand user(Q(folder), QString());
    ui.miSave->trigger();
    WaitIdle();

    const std::string document = folder + "/Results_quote_\"Q\".xml";
    EXPECT_TRUE(FileExists(document));
    EXPECT_TRUE(FileExists(folder + "/Results_quote_\"Q\".csv"));
    EXPECT_FALSE(FileExists(folder + "/Q"));
    EXPECT_EQ(window->Session().Log().Items().back(), "Saved: " + document);
    EXPECT_TRUE(mixed.TakeErrors().isEmpty());
}

}  // namespace
}  // namespace gleanor::test
