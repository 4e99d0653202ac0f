/*
 * Serves the grid's cells from its own copy of the flowsheet and a cache with one optional set of
 * texts per entry. setFlowsheet and updateEntry empty cache slots, and data() fills them through
 * rowTexts. A change in the caller's FlowsheetData therefore stays unseen until one of those two
 * is called.
 */
#include "app/flowsheet/flowsheetmodel.h"

namespace cvn {

FlowsheetModel::FlowsheetModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_headers(flowColumnHeaders())
{ }

void FlowsheetModel::setFlowsheet(const FlowsheetData &data)
{
    beginResetModel();
    m_data = data;
    m_rows.clear();
    m_rows.resize(data.count());
    endResetModel();
}

void FlowsheetModel::updateEntry(const FlowsheetData &data, int entry)
{
    if (entry < 0 || entry >= m_rows.size() || entry >= data.count())
        return;
    // Only the header line is copied, since flowRowTexts reads nothing else; the comment and
    // complication lists held here keep their earlier content.
    m_data.FlowEntries[entry] = data.FlowEntries.at(entry);
    m_rows[entry].reset();
    Q_EMIT dataChanged(index(entry, 0), index(entry, kFlowColumns - 1));
}

const FlowsheetModel::RowTexts &FlowsheetModel::rowTexts(int row) const
{
    // The cache is mutable so that the const data() can fill it. The row must be in range; data()
    // checks the index before it calls.
    std::optional<RowTexts> &texts = m_rows[row];
    if (!texts)
        texts = flowRowTexts(m_data, row);
    return *texts;
}

int FlowsheetModel::rowCount(const QModelIndex &parent) const
{
    // Cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int FlowsheetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kFlowColumns;
}

QVariant FlowsheetModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    return rowTexts(index.row()).at(static_cast<size_t>(index.column()));
}

QVariant FlowsheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kFlowColumns)
        return {};
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    return m_headers.at(static_cast<size_t>(section));
}

Qt::ItemFlags FlowsheetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace cvn
