#include "UnitsPane.h"

#include "TreeModel.h"
#include "core/TextCodec.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

/// The rows as the table shows them: the texts made once, so that sorting and filtering
/// twenty thousand rows compare strings rather than decode bytes.
class TUnitsModel : public QAbstractTableModel {
public:
    struct TShown {
        /// File is the file read as given, Shown the part after Folder when it lies there.
        QString Name, File, Shown, Folder, Kind;
        std::uint32_t InterfaceUses = 0, ImplementationUses = 0, UsedBy = 0;
        bool InCycle = false, Missing = false;
    };

    using QAbstractTableModel::QAbstractTableModel;

    void SetRows(const std::vector<TUnitRow>& rows)
    {
        beginResetModel();
        shown_.clear();
        shown_.shrink_to_fit();
        shown_.reserve(rows.size());
        for (const TUnitRow& r : rows) {
            TShown s;
            s.Name = Text(r.Name);
            s.File = Text(r.File);
            s.Folder = Text(r.Folder);
            // The folder has a column of its own: the file's column names the file in it.
            const bool inFolder = !s.Folder.isEmpty() && s.File.size() > s.Folder.size() + 1 &&
                                  s.File.startsWith(s.Folder) && s.File[s.Folder.size()] == u'/';
            s.Shown = inFolder ? s.File.mid(s.Folder.size() + 1) : s.File;
            s.Kind = Text(r.Kind);
            s.InterfaceUses = r.InterfaceUses;
            s.ImplementationUses = r.ImplementationUses;
            s.UsedBy = r.UsedBy;
            s.InCycle = r.InCycle;
            s.Missing = r.Kind != "project" && (r.File == "not found" || r.File == "library");
            shown_.push_back(std::move(s));
        }
        endResetModel();
    }

    const TShown& Row(int row) const { return shown_[static_cast<std::size_t>(row)]; }

    /// Up to `count` rows whose texts in `column` are the longest (by characters; counts by
    /// value), to size the column by: the widest text is among them in any usual font.
    std::vector<int> LongestRows(int column, std::size_t count) const
    {
        auto length = [&](const TShown& r) -> qsizetype {
            switch (column) {
            case TUnitsPane::cName:
                return r.Name.size();
            case TUnitsPane::cFile:
                return r.Shown.size();
            case TUnitsPane::cFolder:
                return r.Folder.size();
            case TUnitsPane::cKind:
                return r.Kind.size();
            case TUnitsPane::cInterfaceUses:
                return r.InterfaceUses;
            case TUnitsPane::cImplementationUses:
                return r.ImplementationUses;
            case TUnitsPane::cUsedBy:
                return r.UsedBy;
            default:
                return 0;
            }
        };
        std::vector<std::pair<qsizetype, int>> longest; // shortest first once full
        for (int row = 0; row < rowCount(); ++row) {
            const qsizetype n = length(Row(row));
            if (longest.size() < count) {
                longest.emplace_back(n, row);
                std::sort(longest.begin(), longest.end());
            } else if (n > longest.front().first) {
                longest.front() = {n, row};
                std::sort(longest.begin(), longest.end());
            }
        }
        std::vector<int> rows;
        for (const auto& l : longest)
            rows.push_back(l.second);
        return rows;
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(shown_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : TUnitsPane::cColumns;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const TShown& r = Row(index.row());
        const int column = index.column();
        switch (role) {
        case Qt::DisplayRole:
            switch (column) {
            case TUnitsPane::cName:
                return r.Name;
            case TUnitsPane::cFile:
                return r.Shown;
            case TUnitsPane::cFolder:
                return r.Folder;
            case TUnitsPane::cKind:
                return r.Kind;
            case TUnitsPane::cInterfaceUses:
                return r.InterfaceUses;
            case TUnitsPane::cImplementationUses:
                return r.ImplementationUses;
            case TUnitsPane::cUsedBy:
                return r.UsedBy;
            case TUnitsPane::cInCycle:
                return r.InCycle ? QStringLiteral("yes") : QStringLiteral("no");
            default:
                return {};
            }
        case Qt::TextAlignmentRole:
            return Alignment(column);
        case Qt::ForegroundRole:
            if (r.Missing)
                return TTreeModel::LibraryTextColor();
            return {};
        case Qt::FontRole:
            if (r.Missing && column == TUnitsPane::cFile) {
                QFont font;
                font.setItalic(true);
                return font;
            }
            return {};
        case Qt::ToolTipRole:
            // Paths are cut in the middle where the column is narrow: the tip has them whole.
            if (column == TUnitsPane::cFile && !r.File.isEmpty())
                return r.File;
            if (column == TUnitsPane::cFolder && !r.Folder.isEmpty())
                return r.Folder;
            return {};
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= TUnitsPane::cColumns)
            return {};
        static const char* const titles[] = {"Name", "File", "Folder", "Kind", "Interface uses", "Implementation uses",
                                             "Used by", "In a cycle"};
        static const char* const tips[] = {
            "The unit as its uses clauses name it",
            "The file read for the unit",
            "The folder of the file read",
            "Project, form unit, interface unit or implementation unit",
            "Units its file names before its implementation section",
            "Units its file names in its implementation section",
            "Files naming the unit in a uses clause, each counted once",
            "Whether the unit uses itself through other units",
        };
        switch (role) {
        case Qt::DisplayRole:
            return QString::fromLatin1(titles[section]);
        case Qt::ToolTipRole:
            return QString::fromLatin1(tips[section]);
        case Qt::TextAlignmentRole:
            return Alignment(section);
        case Qt::InitialSortOrderRole:
            // The largest counts, and the units in a cycle, are the ones looked for.
            return section >= TUnitsPane::cInterfaceUses ? Qt::DescendingOrder : Qt::AscendingOrder;
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
    }

private:
    static QString Text(const std::string& bytes) { return QString::fromStdString(ToUtf8(bytes)); }
    /// Counts to the right, yes and no in the middle, texts to the left; headings as their column.
    static QVariant Alignment(int column)
    {
        switch (column) {
        case TUnitsPane::cInterfaceUses:
        case TUnitsPane::cImplementationUses:
        case TUnitsPane::cUsedBy:
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        case TUnitsPane::cInCycle:
            return QVariant::fromValue(Qt::AlignHCenter | Qt::AlignVCenter);
        default:
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }

    std::vector<TShown> shown_;
};

namespace {

/// Lets through the rows whose name or folder holds the text, in any letter case.
class TUnitsFilter : public QSortFilterProxyModel {
public:
    TUnitsFilter(TUnitsModel* units, QObject* parent) : QSortFilterProxyModel(parent), units_(units)
    {
        setSourceModel(units);
        setSortCaseSensitivity(Qt::CaseInsensitive);
    }

    void SetText(const QString& text)
    {
        if (text == text_)
            return;
        text_ = text;
        invalidateFilter();
    }
    const QString& Text() const { return text_; }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        if (text_.isEmpty() || parent.isValid())
            return true;
        const TUnitsModel::TShown& r = units_->Row(row);
        return r.Name.contains(text_, Qt::CaseInsensitive) || r.Folder.contains(text_, Qt::CaseInsensitive);
    }

private:
    TUnitsModel* units_;
    QString text_;
};

/// The table knows which moves of its current row the user made: those made while it handles
/// a key or a mouse button. A click on the row already current is told apart, as it moves
/// nothing.
class TUnitsTableView : public QTableView {
public:
    using QTableView::QTableView;

    bool UserActing() const { return acting_ > 0; }
    std::function<void(int row)> OnClickedCurrentRow;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        TActing acting(acting_);
        QTableView::keyPressEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        TActing acting(acting_);
        const QModelIndex before = currentIndex();
        QTableView::mousePressEvent(event);
        const QModelIndex at = indexAt(event->position().toPoint());
        if (event->button() == Qt::LeftButton && at.isValid() && before.isValid() && at.row() == before.row() &&
            OnClickedCurrentRow)
            OnClickedCurrentRow(at.row());
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        TActing acting(acting_);
        QTableView::mouseMoveEvent(event);
    }

private:
    struct TActing {
        int& count;
        explicit TActing(int& c) : count(c) { ++count; }
        ~TActing() { --count; }
    };
    int acting_ = 0;
};

QString UnitsText(int count) { return count == 1 ? QStringLiteral("unit") : QStringLiteral("units"); }

} // namespace

TUnitsPane::TUnitsPane(QWidget* parent) : QWidget(parent)
{
    setObjectName("UnitsPane");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);

    Filter = new QLineEdit;
    Filter->setObjectName("UnitsFilter");
    Filter->setPlaceholderText("Filter by name or folder");
    Filter->setClearButtonEnabled(true);
    column->addWidget(Filter);

    model_ = new TUnitsModel(this);
    proxy_ = new TUnitsFilter(model_, this);
    auto* view = new TUnitsTableView;
    Table = view;
    Table->setObjectName("UnitsTable");
    Table->setModel(proxy_);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setSelectionMode(QAbstractItemView::SingleSelection);
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setTabKeyNavigation(false);
    Table->setAlternatingRowColors(true);
    Table->setShowGrid(false);
    Table->setWordWrap(false);
    Table->setTextElideMode(Qt::ElideMiddle);
    Table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    Table->verticalHeader()->hide();
    Table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Table->verticalHeader()->setDefaultSectionSize(Table->fontMetrics().height() + 6);
    QHeaderView* header = Table->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setHighlightSections(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    header->setSectionsMovable(true);
    // The rows on screen, the first of them; FitColumns measures the longest texts besides.
    header->setResizeContentsPrecision(100);
    // Unsorted until the user picks a column: the rows come in the tree's order.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    Table->setSortingEnabled(true);
    column->addWidget(Table, 1);

    Count = new QLabel;
    Count->setObjectName("UnitsCount");
    column->addWidget(Count);

    connect(Filter, &QLineEdit::textChanged, this, &TUnitsPane::ApplyFilter);
    connect(Table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, view](const QModelIndex& current) {
                if (!view->UserActing() || selecting_ || !current.isValid())
                    return;
                chosen_ = VertexAt(current.row());
                emit UnitChosen(static_cast<std::uint32_t>(chosen_));
            });
    view->OnClickedCurrentRow = [this](int row) {
        if (selecting_)
            return;
        chosen_ = VertexAt(row);
        emit UnitChosen(static_cast<std::uint32_t>(chosen_));
    };
    ShowCount();
}

TUnitsPane::~TUnitsPane() = default;

void TUnitsPane::ShowRows(std::vector<TUnitRow> rows)
{
    chosen_ = -1;
    model_->SetRows(rows);
    rows.clear();
    if (model_->rowCount() > 0)
        FitColumns();
    ShowCount();
}

void TUnitsPane::SelectVertex(std::uint32_t vertex)
{
    chosen_ = vertex < static_cast<std::uint32_t>(model_->rowCount()) ? static_cast<std::int64_t>(vertex) : -1;
    Select(chosen_);
}

void TUnitsPane::Select(std::int64_t vertex)
{
    selecting_ = true;
    QItemSelectionModel* selection = Table->selectionModel();
    const QModelIndex at = vertex >= 0 ? proxy_->mapFromSource(model_->index(static_cast<int>(vertex), 0)) : QModelIndex();
    if (at.isValid()) {
        selection->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // Up or down to the row, leaving the columns where the user scrolled them.
        QScrollBar* across = Table->horizontalScrollBar();
        const int x = across->value();
        Table->scrollTo(at, QAbstractItemView::EnsureVisible);
        across->setValue(x);
    } else {
        selection->clear();
    }
    selecting_ = false;
}

std::int64_t TUnitsPane::SelectedVertex() const
{
    const QModelIndexList rows = Table->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : static_cast<std::int64_t>(VertexAt(rows.front().row()));
}

std::uint32_t TUnitsPane::VertexAt(int row) const
{
    return static_cast<std::uint32_t>(proxy_->mapToSource(proxy_->index(row, 0)).row());
}

void TUnitsPane::ApplyFilter()
{
    static_cast<TUnitsFilter*>(proxy_)->SetText(Filter->text().trimmed());
    // The unit the table stood on stays chosen through the filter's changes, selected again
    // when the filter lets it back in.
    Select(chosen_);
    ShowCount();
}

void TUnitsPane::ShowCount()
{
    const int total = model_->rowCount();
    const int shown = proxy_->rowCount();
    if (static_cast<TUnitsFilter*>(proxy_)->Text().isEmpty())
        Count->setText(QString("%1 %2").arg(total).arg(UnitsText(total)));
    else
        Count->setText(QString("%1 of %2 %3").arg(shown).arg(total).arg(UnitsText(total)));
}

void TUnitsPane::FitColumns()
{
    // To the heading and the widest text: the view measures the rows on screen, and the rows
    // with the longest texts are measured beside them (measuring every row of a large project
    // would take seconds). Names and paths no wider than a part of a wide screen; the user may
    // resize any column afterwards.
    Table->resizeColumnsToContents();
    const int em = Table->fontMetrics().horizontalAdvance(QLatin1Char('M'));
    const int widest[cColumns] = {16 * em, 14 * em, 22 * em, 0, 0, 0, 0, 0};
    for (int c = 0; c < cColumns; ++c) {
        int width = Table->columnWidth(c);
        for (int row : model_->LongestRows(c, 8)) {
            const QModelIndex at = proxy_->mapFromSource(model_->index(row, c));
            if (at.isValid())
                width = std::max(width, Table->sizeHintForIndex(at).width());
        }
        Table->setColumnWidth(c, widest[c] > 0 ? std::min(width, widest[c]) : width);
    }
}
