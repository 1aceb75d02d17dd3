/*
 * Feeds a table view from a grid source, converting and shortening each cell only on request. The
 * row count is a snapshot taken at construction and renewed by Refresh, so the view learns of new
 * rows through a model reset, while cells, headers and the column count are read live. The owner
 * therefore calls Refresh after the grid has changed.
 */
#include "app/StringGridModel.h"

#include <QChar>
#include <limits>

namespace gleanor {

namespace {

// At most kShownChars characters of a cell; a longer one ends in "…".
QString ShownText(const std::string& text) {
    constexpr auto limit = static_cast<std::size_t>(TGridModel::kShownChars);
    // A character takes at most four bytes: a text this short is shown whole.
    if (text.size() <= limit)
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // Each pass takes one lead byte and the continuation bytes (10xxxxxx) after it, so the cut
    // never splits a character. 4001 letters "a" stop at byte 4000 and gain the ellipsis; 4000
    // two-byte letters end exactly at byte 8000 and do not.
    std::size_t end = 0;
    std::size_t chars = 0;
    while (end < text.size() && chars < limit) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
        ++chars;
    }
    QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(end));
    if (end < text.size()) shown += QChar(0x2026);
    return shown;
}

}  // namespace

// The later members read through source_, not the moved-from parameter, and depend on source_
// being declared first. The source must not be null.
TGridModel::TGridModel(std::unique_ptr<TGridSource> source, QObject* parent)
    : QAbstractTableModel(parent),
      source_(std::move(source)),
      shownRevision_(source_->Revision()),
      shownRows_(source_->RowCount()) {}

TGridModel::~TGridModel() = default;

int TGridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // A view counts rows in int; a grid beyond that shows its first INT_MAX rows.
    const std::size_t rows = shownRows_;
    return rows > static_cast<std::size_t>(std::numeric_limits<int>::max())
               ? std::numeric_limits<int>::max()
               : static_cast<int>(rows);
}

int TGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(source_->ColCount());
}

QVariant TGridModel::data(const QModelIndex& index, int role) const {
    if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || !index.isValid()) return {};
    return ShownText(source_->CellText(static_cast<std::size_t>(index.column()),
                                       static_cast<std::size_t>(index.row())));
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        static_cast<std::size_t>(section) >= source_->ColCount()) {
        return {};
    }
    return QString::fromStdString(source_->Header(static_cast<std::size_t>(section)));
}

bool TGridModel::Refresh() {
    // A change of columns or cell text alone is noticed only through the revision. Returning early
    // spares the view a reset, which would drop its selection.
    if (source_->Revision() == shownRevision_ && source_->RowCount() == shownRows_) return false;
    beginResetModel();
    shownRevision_ = source_->Revision();
    shownRows_ = source_->RowCount();
    endResetModel();
    return true;
}

}  // namespace gleanor
