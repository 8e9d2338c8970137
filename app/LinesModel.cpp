#include "LinesModel.h"

#include "core/TextCodec.h"

TLinesModel::TLinesModel(const TLineBuffer& lines, QObject* parent)
    : QAbstractListModel(parent), lines_(lines), rows_(static_cast<int>(lines.Count()))
{
}

void TLinesModel::Reload()
{
    beginResetModel();
    rows_ = static_cast<int>(lines_.Count());
    endResetModel();
}

// The row count is the one the views were last told of, so that lines replaced during a
// command never show through before the command ends and reloads.
int TLinesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

QVariant TLinesModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows_ ||
        index.row() >= lines_.Count())
        return {};
    return QString::fromStdString(ToUtf8(lines_.LineViews()[static_cast<std::size_t>(index.row())]));
}
