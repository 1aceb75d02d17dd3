#pragma once
// What the two grids of the window show of the session: the catalogue rows the pattern keeps,
// and the results rows the sort and filter show, in their order. Only row numbers are mapped;
// the cells stay where the session holds them.

#include "app/StringGridModel.h"
#include "core/Session.h"

namespace gleanor {

// The catalogue grid's rows that the pattern field keeps.
class TShownCatalogueSource : public TGridSource {
public:
    explicit TShownCatalogueSource(const TSession& session) : session_(session) {}
    std::size_t RowCount() const override { return session_.CatalogueShownCount(); }
    std::size_t ColCount() const override { return session_.Catalogue().ColCount(); }
    std::string Header(std::size_t col) const override { return session_.Catalogue().Header(col); }
    std::string CellText(std::size_t col, std::size_t row) const override {
        return session_.Catalogue().Cell(col, session_.CatalogueShownRow(row));
    }
    // Both counters only grow: their sum changes whenever either does.
    unsigned long long Revision() const override {
        return session_.Catalogue().Revision() + session_.CatalogueShownChanges();
    }

private:
    const TSession& session_;
};

// The results grid's rows shown, in the order of the sort.
class TShownResultsSource : public TGridSource {
public:
    explicit TShownResultsSource(const TSession& session) : session_(session) {}
    std::size_t RowCount() const override { return session_.Hits().ShownCount(); }
    std::size_t ColCount() const override { return session_.Results().ColCount(); }
    std::string Header(std::size_t col) const override { return session_.Results().Header(col); }
    std::string CellText(std::size_t col, std::size_t row) const override {
        return session_.Results().CellText(col, session_.Hits().ShownRow(row));
    }
    unsigned long long Revision() const override {
        return session_.Results().Revision() + session_.HitsChanges();
    }

private:
    const TSession& session_;
};

}  // namespace gleanor
