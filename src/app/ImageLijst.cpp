/*
 * Builds icons from SVG files in the Qt resources: "save-disk" is looked up as
 * ":/icons/save-disk.svg".
 */
#include "app/ImageLijst.h"

#include <QFile>
#include <QIcon>

namespace gleanor {

namespace {
QString ResourcePath(const QString& name) {
    return QStringLiteral(":/icons/") + name + QStringLiteral(".svg");
}
}  // namespace

QIcon ImageLijst(const QString& name) {
    const QString path = ResourcePath(name);
    // QIcon is non-null even for a missing file, hence the check.
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

QPixmap ImageLijstPixmap(const QString& name, const QSize& size) {
    return ImageLijst(name).pixmap(size);
}

}  // namespace gleanor
