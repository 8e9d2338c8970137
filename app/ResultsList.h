#pragma once
#include "analysis/AnalysisText.h"

#include <QDialog>
#include <QStringList>

#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

/// A window beside the main window listing the answer of an analysis: a line saying what was
/// asked, then the entries, each under the last one a level up, open unless marked Collapsed;
/// a tab in an entry's text parts its columns. Choosing an entry (a click, the arrow keys) tells
/// which node of the tree it is about.
class TResultsList : public QDialog {
    Q_OBJECT
public:
    explicit TResultsList(QWidget* parent = nullptr);

    /// Shows `entries` under the caption, `summary` above them; `columns` names the columns
    /// (none: one column without a header). Replaces what was shown before.
    void ShowEntries(const QString& caption, const QString& summary, const QStringList& columns,
                     const std::vector<TResultEntry>& entries);
    /// Forgets the entries and hides the window: their nodes belong to a tree that is going.
    void Clear();
    /// The node an item of the list is about, or null.
    static const TTreeNode* NodeOf(const QTreeWidgetItem* item);

    QLabel* Summary;
    QTreeWidget* List;
    QPushButton* BtnClose;

signals:
    void NodeChosen(const TTreeNode* node);
    /// The entry chosen is about a line of a file (TResultEntry::File, 1-based Line).
    void LineChosen(const std::string& file, long line);
};
