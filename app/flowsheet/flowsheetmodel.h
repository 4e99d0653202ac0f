// The rows of the grid stgAC as a table model. Setting the flowsheet is one step whatever
// its length; a row's texts are worked out the first time they are asked for (the grid asks
// for the rows it shows, a screen reader for the row it reads) and kept, so that scrolling
// does not read the header lines again and the record load does not work out rows that
// nobody looks at.
#pragma once

#include "app/flowsheet/flowsheetdata.h"

#include <QAbstractTableModel>
#include <QList>

#include <array>
#include <optional>

namespace cvn {

class FlowsheetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit FlowsheetModel(QObject *parent = nullptr);

    // Replaces every row (one model reset).
    void setFlowsheet(const FlowsheetData &data);
    // Takes entry `entry` of data again (a corrected entry): its row is worked out anew.
    void updateEntry(const FlowsheetData &data, int entry);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    using RowTexts = std::array<QString, kFlowColumns>;
    const RowTexts &rowTexts(int row) const;

    FlowsheetData m_data;
    mutable QList<std::optional<RowTexts>> m_rows;
    std::array<QString, kFlowColumns> m_headers;
};

} // namespace cvn
