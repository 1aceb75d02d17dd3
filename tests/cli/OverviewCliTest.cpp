// `gleanor-cli overview`: its JSON read back by a JSON parser, its matrix file, and a format it
// does not know.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "support/TestSupport.h"

namespace gleanor::cli {
namespace {

// Puts the entries in a labels document. The aantal attribute stays "0" whatever is put in, yet
// the tests expect three entries, so the counts must come from the elements themselves.
std::string File(const std::string& entries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<mijnlabels aantal=\"0\" datum=\"d\">" +
           entries + "</mijnlabels>\n";
}

// The name goes in as raw XML: quotes are fine in element text, but a & or < would have to be
// escaped by the caller.
std::string Entry(const std::string& naam, const std::string& start, const std::string& end) {
    return "<mijnlabel starttijd=\"" + start + "\" eindtijd=\"" + end +
           "\" startrij=\"1\" eindrij=\"2\"><naam>" + naam + "</naam><tekst>t</tekst></mijnlabel>";
}

class OverviewCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        // "Music" here and "MUSIC" in the next file differ only in case and must share one row.
        // The end time "x" is no number, so that entry is a hit but not a timed one.
        dir_.Write("files/a_labels.xml",
                   File(Entry("Music", "0", "30") + Entry("Quote \"q\"", "1", "x")));
        dir_.Write("files/b_labels.xml", File(Entry("MUSIC", "10", "20")));
        dir_.Write("files/c_labels.xml", File(""));
        // The catalogue spells "music" in lower case, unlike both files, and its "Noise" occurs in
        // no file.
        dir_.Write("catalogue.xml",
                   "<?xml version=\"1.0\"?><labels><algemeen/><label status=\"approved\">"
                   "<naam>music</naam></label><label status=\"new\"><naam>Noise</naam></label>"
                   "</labels>");
        // No settings file: the defaults, whose catalogue is not there.
        setenv("XDG_CONFIG_HOME", dir_.MakeDir("config").c_str(), 1);
    }

    // Runs the command inside the test process. The streams are never cleared, so a second call in
    // one test would append to the first one's output.
    int Run(std::vector<std::string> args) {
        TCliIo io{out_, err_};
        return RunCli(args, io);
    }

    test::TempDir dir_;
    std::ostringstream out_;
    std::ostringstream err_;
};

TEST_F(OverviewCliTest, JsonReadsBackWithEveryField) {
    ASSERT_EQ(Run({"overview", "-q", "--read", dir_.PathOf("files"), "--catalogue",
                   dir_.PathOf("catalogue.xml"), "--format", "json"}),
              kOk)
        << err_.str();
    QJsonParseError error{};
    const QJsonDocument json =
        QJsonDocument::fromJson(QByteArray::fromStdString(out_.str()), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n"
                                                     << out_.str();
    const QJsonObject top = json.object();
    EXPECT_EQ(top["files"].toInt(), 3);
    EXPECT_EQ(top["entries"].toInt(), 3);
    // Music and Quote "q"; Noise, known only to the catalogue, is not counted here but does get a
    // row below.
    EXPECT_EQ(top["labels"].toInt(), 2);
    EXPECT_EQ(top["filesWithoutEntry"].toInt(), 1);
    EXPECT_EQ(top["unreadable"].toInt(), 0);
    EXPECT_EQ(top["timedEntries"].toInt(), 2);
    const QJsonArray rows = top["rows"].toArray();
    ASSERT_EQ(rows.size(), 3);
    // In the order of the label comparison; the catalogue's spelling names a catalogue label.
    const QJsonObject music = rows[0].toObject();
    EXPECT_EQ(music["label"].toString(), "music");
    EXPECT_TRUE(music["inCatalogue"].toBool());
    EXPECT_EQ(music["status"].toString(), "approved");
    EXPECT_EQ(music["hits"].toInt(), 2);
    EXPECT_EQ(music["files"].toInt(), 2);
    EXPECT_NEAR(music["share"].toDouble(), 2.0 / 3.0, 1e-6);
    EXPECT_EQ(music["timed"].toInt(), 2);
    // (30 - 0) + (20 - 10) = 40, over two timed entries a mean of 20.
    EXPECT_EQ(music["totalDuration"].toInt(), 40);
    EXPECT_DOUBLE_EQ(music["meanDuration"].toDouble(), 20.0);
    const QJsonObject noise = rows[1].toObject();
    EXPECT_EQ(noise["label"].toString(), "Noise");
    EXPECT_EQ(noise["hits"].toInt(), 0);
    // With nothing timed the value is an explicit null, not 0; a missing key would read as
    // undefined and fail isNull.
    EXPECT_TRUE(noise["totalDuration"].isNull());
    EXPECT_TRUE(noise["meanDuration"].isNull());
    const QJsonObject quote = rows[2].toObject();
    EXPECT_EQ(quote["label"].toString(), "Quote \"q\"");
    EXPECT_FALSE(quote["inCatalogue"].toBool());
    EXPECT_EQ(quote["timed"].toInt(), 0);
}

TEST_F(OverviewCliTest, MatrixFileAndTsv) {
    const std::string matrix = dir_.PathOf("matrix.tsv");
    ASSERT_EQ(Run({"overview", "-q", "-r", dir_.PathOf("files"), "-f", "tsv", "-m", matrix}), kOk)
        << err_.str();
    // Without a catalogue the row keeps the spelling "Music" from the files, and Noise has no row.
    // An untimed label leaves both duration cells empty.
    EXPECT_EQ(out_.str(),
              "Label\tIn catalogue\tHits\tFiles with hits\tShare of files\tTimed entries\tTotal "
              "duration\tMean duration\n"
              "Music\tnot in catalogue\t2\t2\t66.7%\t2\t40\t20.0\n"
              "\"Quote \"\"q\"\"\"\tnot in catalogue\t1\t1\t33.3%\t0\t\t\n");
    // The file starts with a byte order mark and ends its lines with CRLF, unlike standard output.
    // The mark is a literal of its own because the F of "File" would otherwise be read as part of
    // the hex escape.
    EXPECT_EQ(test::ReadFile(matrix),
              "\xEF\xBB\xBF"
              "File\tMusic\t\"Quote \"\"q\"\"\"\r\n" +
                  dir_.PathOf("files/a_labels.xml") + "\t1\t1\r\n" +
                  dir_.PathOf("files/b_labels.xml") + "\t1\t0\r\n" +
                  dir_.PathOf("files/c_labels.xml") + "\t0\t0\r\n");
}

TEST_F(OverviewCliTest, UnknownFormatIsAUsageError) {
    EXPECT_EQ(Run({"overview", "-r", dir_.PathOf("files"), "--format", "xml"}), kUsage);
    // Searching backwards from position 0 can match only at the start, so text may follow the
    // message.
    EXPECT_EQ(err_.str().rfind("gleanor-cli: --format takes text, tsv or json, not \"xml\"\n", 0),
              0u)
        << err_.str();
    EXPECT_EQ(out_.str(), "");
}

}  // namespace
}  // namespace gleanor::cli
