// How long the window stops answering when long work ends and its outcome is shown: the longest
// gap between two turns of the window's event loop, measured by a timer that fires whenever the
// loop is free. Three kinds of round, interleaved:
//   idle     the loop alone for as long as a search takes (the floor)
//   no hits  a search for a label no entry carries: its log of one line per file
//   hits     a search for LABEL: its rows in the grid, shown, and the same log
//   scan     the folder scanned again: its list of files shown
//   gen_corpus /tmp/w/labels 20000 10 5
//   bench_window /tmp/w/labels "Label 00" [--rounds 5]
// The window is shown (offscreen unless a display is given), with the results tab in front, so
// that the rows are painted too. The settings go to a folder of their own.

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Dialogs.h"
#include "app/mainGleanor.h"

namespace {

using gleanor::TformGleanor;

// Answers the folder picker with the corpus folder; nothing else is asked.
class TCorpusDialogs : public gleanor::IDialogs {
public:
    explicit TCorpusDialogs(QString folder) : folder_(std::move(folder)) {}
    bool SelectDirectory(const QString&, QString& folder) override {
        folder = folder_;
        return true;
    }
    bool ExecuteOpen(gleanor::TFileDialoog&) override { return false; }
    bool ExecuteSave(gleanor::TFileDialoog&) override { return false; }
    void ShowError(const QString& message) override {
        std::fprintf(stderr, "error: %s\n", message.toUtf8().constData());
        std::exit(1);
    }
    void ShowApplicationError(const QString& kind, const QString& message) override {
        ShowError(kind + QStringLiteral(": ") + message);
    }
    void ShowWarning(const QString&, const QString& message) override { ShowError(message); }
    bool OpenFile(const QString&) override { return false; }

private:
    QString folder_;
};

// The longest gap between two turns of the event loop while `busy` holds, and for `after` ms
// after it ends (the paint that follows the outcome).
double LongestStall(const std::function<bool()>& busy, int after) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    qint64 endAt = -1;
    QTimer beat;
    beat.setInterval(0);
    QEventLoop loop;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
        if (endAt < 0 && !busy()) endAt = now + qint64(after) * 1000000;
        if (endAt >= 0 && now >= endAt) loop.quit();
    });
    beat.start();
    loop.exec();
    return double(longest) / 1e6;
}

struct TSeries {
    std::vector<double> ms;
    double Best() const { return *std::min_element(ms.begin(), ms.end()); }
    double Median() const {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
    double Worst() const { return *std::max_element(ms.begin(), ms.end()); }
};

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_window DIR LABEL [--rounds N]\n");
        return 2;
    }
    int rounds = 5;
    for (int i = 3; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    if (!qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);

    TCorpusDialogs dialogs(QString::fromLocal8Bit(argv[1]));
    TformGleanor window(dialogs);
    window.resize(1400, 800);
    window.show();
    window.miOpenClick();
    while (window.Busy()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const std::size_t files = window.Session().Found()->Count();
    window.findChild<QTabWidget*>(QStringLiteral("tcData"))
        ->setCurrentWidget(window.findChild<QWidget*>(QStringLiteral("tiFilesMetLabel")));

    TSeries idle;
    TSeries none;
    TSeries hits;
    TSeries scan;
    std::size_t rows = 0;
    const auto search = [&](const char* label, TSeries& series) {
        window.Session().SetSearchWord(label);
        window.btZoekLabelsClick();
        series.ms.push_back(LongestStall([&] { return window.Busy(); }, 200));
    };
    for (int r = 0; r < rounds; ++r) {
        search("no label carries this", none);
        search(argv[2], hits);
        rows = window.Session().Results().RowCount();
        window.miOpenClick();
        scan.ms.push_back(LongestStall([&] { return window.Busy(); }, 200));
        QElapsedTimer searchTime;
        searchTime.start();
        idle.ms.push_back(LongestStall([&] { return searchTime.elapsed() < 1000; }, 200));
    }

    std::printf("%zu files, %zu rows shown, %d rounds, platform %s\n", files, rows, rounds,
                QGuiApplication::platformName().toUtf8().constData());
    for (const auto& [name, series] : {std::pair<const char*, const TSeries&>{"idle (floor)", idle},
                                       {"no hits", none},
                                       {"hits", hits},
                                       {"scan", scan}}) {
        std::printf("%-14s longest stall  best %7.1f ms  median %7.1f ms  worst %7.1f ms\n", name,
                    series.Best(), series.Median(), series.Worst());
    }
    return 0;
}
