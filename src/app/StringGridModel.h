#pragma once
// A table model over the data of a grid, for a QTableView. Cells are converted to QString only
// when the view asks for them, so the cost of a refresh does not grow with the number of rows.

#include <QAbstractTableModel>
#include <cstddef>
#include <memory>
#include <string>

#include "core/ResultsGrid.h"
#include "core/StringGrid.h"

namespace gleanor {

// What a grid model reads of its grid.
class TGridSource {
public:
    virtual ~TGridSource() = default;
    virtual std::size_t RowCount() const = 0;
    virtual std::size_t ColCount() const = 0;
    virtual std::string Header(std::size_t col) const = 0;
    virtual std::string CellText(std::size_t col, std::size_t row) const = 0;
    virtual unsigned long long Revision() const = 0;
};

// The source for a grid of one of the program's grid types.
template <typename Grid>
class TGridSourceOf : public TGridSource {
public:
    explicit TGridSourceOf(const Grid& grid) : grid_(grid) {}
    std::size_t RowCount() const override { return grid_.RowCount(); }
    std::size_t ColCount() const override { return grid_.ColCount(); }
    std::string Header(std::size_t col) const override { return grid_.Header(col); }
    std::string CellText(std::size_t col, std::size_t row) const override;
    unsigned long long Revision() const override { return grid_.Revision(); }

private:
    const Grid& grid_;
};

template <>
inline std::string TGridSourceOf<TStringGrid>::CellText(std::size_t col, std::size_t row) const {
    return grid_.Cell(col, row);
}
template <>
inline std::string TGridSourceOf<TResultsGrid>::CellText(std::size_t col, std::size_t row) const {
    return grid_.CellText(col, row);
}

class TGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // A model showing the grid behind `source`, which must outlive it.
    explicit TGridModel(std::unique_ptr<TGridSource> source, QObject* parent = nullptr);
    ~TGridModel() override;

    // A cell shows at most this many characters, in the grid and in its tooltip: a cell of
    // megabytes would freeze the window. The full text stays in the data and every export.
    static constexpr int kShownChars = 4000;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // The cell's text for the display and tooltip roles; nothing else.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The column headers; no row headers.
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Shows the grid's current content with one model reset, when it changed since the last
    // refresh; returns true when it reset.
    bool Refresh();

private:
    std::unique_ptr<TGridSource> source_;
    unsigned long long shownRevision_;
    std::size_t shownRows_;
};

// A model over a string grid.
class TStringGridModel : public TGridModel {
public:
    explicit TStringGridModel(const TStringGrid& grid, QObject* parent = nullptr)
        : TGridModel(std::make_unique<TGridSourceOf<TStringGrid>>(grid), parent) {}
};

}  // namespace gleanor
