// The rows of the grid stgAC as a table model: the texts of every row are worked out once
// when the flowsheet is set, so that a long history fills in one step and scrolls without
// reading the header lines again.
#pragma once

#include "app/flowsheet/flowsheetdata.h"

#include <QAbstractTableModel>
#include <QList>

#include <array>

namespace cvn {

class FlowsheetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit FlowsheetModel(QObject *parent = nullptr);

    // Replaces every row (one model reset).
    void setFlowsheet(const FlowsheetData &data);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<std::array<QString, kFlowColumns>> m_rows;
    std::array<QString, kFlowColumns> m_headers;
};

} // namespace cvn
