#pragma once
// A list model over a vector of UTF-8 texts, for a list box that must stay quick with a hundred
// thousand items: the items are replaced as a whole with one model reset.

#include <QAbstractListModel>
#include <string>
#include <vector>

namespace gleanor {

class TStringListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TStringListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // The item's text for the display role; nothing else.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Replaces every item, in this order, with one model reset.
    void SetItems(std::vector<std::string> items);
    // The items shown, in order.
    const std::vector<std::string>& Items() const { return items_; }

private:
    std::vector<std::string> items_;
};

}  // namespace gleanor
