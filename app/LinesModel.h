#pragma once
#include "scanner/LineBuffer.h"

#include <QAbstractListModel>

/// The current-file lines as a list model, one row per line.
class TLinesModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TLinesModel(const TLineBuffer& lines, QObject* parent = nullptr);

    /// Tells the views that the lines were replaced.
    void Reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    const TLineBuffer& lines_;
    int rows_ = 0;
};
