#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <fstream>
#include <sstream>

namespace gleanor::test {

TempDir::TempDir() { dir_.setAutoRemove(true); }

std::string TempDir::Path() const { return dir_.path().toStdString(); }

std::string TempDir::PathOf(const std::string& relative) const { return Path() + "/" + relative; }

std::string TempDir::Write(const std::string& relative, const std::string& content) const {
    const std::string path = PathOf(relative);
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
    std::ofstream out(path, std::ios::binary);
    out << content;
    return path;
}

std::string TempDir::MakeDir(const std::string& relative) const {
    const std::string path = PathOf(relative);
    QDir().mkpath(QString::fromStdString(path));
    return path;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string DataPath(const std::string& relative) {
    return std::string(GLEANOR_TEST_DATA_DIR) + "/" + relative;
}

}  // namespace gleanor::test
