#pragma once
#include "analysis/UnitsTable.h"

#include <QWidget>

#include <cstdint>
#include <vector>

class QLabel;
class QLineEdit;
class QSortFilterProxyModel;
class QTableView;
class TUnitsModel;

/// The table of units: one row per unit of the last build (name, file read, folder, kind, its
/// uses, the files naming it, whether it is in a cycle), sorted by any column, filtered as the
/// user types a part of a name or folder, with the number of rows shown under it. Choosing a
/// row (a click, the arrow keys) tells which unit, by its vertex in the unit graph.
class TUnitsPane : public QWidget {
    Q_OBJECT
public:
    explicit TUnitsPane(QWidget* parent = nullptr);
    ~TUnitsPane() override;

    /// Shows `rows` in place of the rows shown before, row i being vertex i of the graph they
    /// were made from; no rows clears the table. The filter and the sort order stay.
    void ShowRows(std::vector<TUnitRow> rows);
    /// Selects the row of `vertex` and scrolls to it when the filter lets it through; else
    /// nothing is selected. Tells nothing (UnitChosen is for the user's choices).
    void SelectVertex(std::uint32_t vertex);
    /// The vertex of the row selected, or -1.
    std::int64_t SelectedVertex() const;
    /// The vertex shown at `row` of the table as it is sorted and filtered.
    std::uint32_t VertexAt(int row) const;

    QLineEdit* Filter;
    QTableView* Table;
    QLabel* Count;

    /// The columns, in the table's order.
    enum TColumn { cName, cFile, cFolder, cKind, cInterfaceUses, cImplementationUses, cUsedBy, cInCycle, cColumns };

signals:
    /// The user chose the unit of `vertex`: clicked its row or moved the selection onto it.
    void UnitChosen(std::uint32_t vertex);

private:
    void ApplyFilter();
    /// Selects the row of `vertex` (-1: none) if it is shown, else clears the selection.
    void Select(std::int64_t vertex);
    void ShowCount();
    void FitColumns();

    TUnitsModel* model_;
    QSortFilterProxyModel* proxy_;
    /// The unit the table stands on (the last one selected or chosen), or -1.
    std::int64_t chosen_ = -1;
    /// Set while the pane itself moves the selection.
    bool selecting_ = false;
};
