#pragma once
// A table model over a TStringGrid, for a QTableView. Cells are converted to QString only when
// the view asks for them, so the cost of a refresh does not grow with the number of rows.

#include <QAbstractTableModel>

#include "core/StringGrid.h"

namespace gleanor {

class TStringGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // A model showing `grid`, which must outlive it.
    explicit TStringGridModel(const TStringGrid& grid, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // The cell's text for the display role; nothing else.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The column headers; no row headers.
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Shows the grid's current content with one model reset, when it changed since the last
    // refresh; returns true when it reset.
    bool Refresh();

private:
    const TStringGrid& grid_;
    unsigned long long shownRevision_;
};

}  // namespace gleanor
