#pragma once
// The window's image list: its pictures by entry name, from the program's resources.

#include <QIcon>
#include <QPixmap>

namespace gleanor {

// The icon of an image-list entry (such as "search" or "save-disk"); a null icon for a name
// the list does not hold.
QIcon ImageLijst(const QString& name);

// A picture of the list drawn at the given size (the logos of the header bar).
QPixmap ImageLijstPixmap(const QString& name, const QSize& size);

}  // namespace gleanor
