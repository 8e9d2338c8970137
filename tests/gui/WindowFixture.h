#pragma once
// Helpers of the main window's tests: dialogs answered from a script, a project folder, and
// the tree as the view shows it.
#include "../TestSupport.h"

#include "Dialogs.h"
#include "TreeModel.h"
#include "UnitTreeView.h"
#include "fmMain.h"

#include <QListView>
#include <QPushButton>
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

/// Dialogs that answer from queues and record what they were asked and what they showed.
class TFakeDialogs : public IDialogs {
public:
    /// Answers of the open and save dialogs, in order: a file name, or nothing for Cancel.
    std::deque<std::optional<QString>> OpenAnswers, SaveAnswers;
    /// The dialog states each dialog was run with.
    std::vector<TFileDialogState> OpenAsked, SaveAsked;
    std::vector<QString> Errors, Messages;

    std::optional<QString> OpenFile(QWidget*, const TFileDialogState& dialog) override
    {
        OpenAsked.push_back(dialog);
        return Next(OpenAnswers);
    }
    std::optional<QString> SaveFile(QWidget*, const TFileDialogState& dialog) override
    {
        SaveAsked.push_back(dialog);
        return Next(SaveAnswers);
    }
    void ErrorBox(QWidget*, const QString& text) override { Errors.push_back(text); }
    void Message(QWidget*, const QString& text) override { Messages.push_back(text); }

private:
    static std::optional<QString> Next(std::deque<std::optional<QString>>& answers)
    {
        if (answers.empty()) {
            ADD_FAILURE() << "a dialog was shown that the test did not expect";
            return std::nullopt;
        }
        std::optional<QString> answer;
        answer.swap(answers.front());
        answers.pop_front();
        return answer;
    }
};

inline QString Q(const std::string& s) { return QString::fromStdString(s); }

/// Failure messages show texts as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

/// A project folder, the window started in it, and the current directory put back afterwards.
class WindowTest : public ::testing::Test {
protected:
    WindowTest() : cwd_(dir.Path()) {}

    /// The fixture project: a form unit using a unit found through path.dat, which uses a unit
    /// that exists nowhere; the project also names a unit the form unit already used.
    void WriteProject()
    {
        dir.Write("Demo.dpr", CrLf("program Demo;\n\nuses\n  Forms,\n  Main in 'Main.pas' {MainForm},\n"
                                   "  Util;\n\nbegin\nend.\n"));
        dir.Write("Main.pas", CrLf("unit Main;\ninterface\nuses Classes, Util;\ntype\n"
                                   "  TMainForm = class(TForm)\n  end;\nimplementation\nuses Helper;\nend.\n"));
        dir.Write("Util.pas", CrLf("unit Util;\ninterface\nimplementation\nend.\n"));
        dir.Write("lib/Helper.pas", CrLf("unit Helper;\ninterface\nuses Missing;\nimplementation\nend.\n"));
        dir.Write("sysunits.dat", "Forms\r\nClasses\r\n");
        dir.Write("path.dat", "lib\r\n");
    }

    /// Starts the window in the project folder.
    TFrmMain& Start()
    {
        window = std::make_unique<TFrmMain>(dialogs);
        return *window;
    }

    /// Opens `name` of the project folder through the toolbar's Open button.
    void OpenProject(const std::string& name = "Demo.dpr")
    {
        dialogs.OpenAnswers.push_back(Q(dir / name));
        window->BtnOpen->click();
    }

    /// The tree as the view shows it: one line per node, shown or not, with its picture's
    /// number, "+" when expanded, "<" when selected.
    std::string ViewText() const
    {
        std::string out;
        const TTreeModel* model = window->TreeModel;
        window->Scanner.Tree.Walk([&](const TTreeNode* node, std::size_t level) {
            out.append(level, '\t');
            out += model->DataOf(node, Qt::DisplayRole).toString().toStdString();
            out += " [" + std::to_string(IconNumber(node)) + "]";
            if (model->IsExpanded(node) && !node->Children().empty())
                out += " +";
            const QModelIndex i = model->IndexOf(node);
            if (i.isValid() && window->TVProjectlist->selectionModel()->isSelected(i))
                out += " <";
            out += "\n";
        });
        return out;
    }

    /// The number of the picture the model gives a node, -1 for none; a unit not found has its
    /// picture greyed or crossed, in the look of the node.
    int IconNumber(const TTreeNode* node) const
    {
        const QIcon icon = window->TreeModel->DataOf(node, Qt::DecorationRole).value<QIcon>();
        const QList<QIcon>& icons = window->TreeModel->Icons(window->TreeModel->LookupOf(node));
        for (int n = 0; n < icons.size(); ++n)
            if (!icon.isNull() && icons[n].cacheKey() == icon.cacheKey())
                return n;
        return -1;
    }

    /// The node at `path`: child numbers from the top level down (null for an empty path).
    TTreeNode* NodeAt(const std::vector<int>& path) const
    {
        TTreeNode* node = nullptr;
        for (int row : path) {
            const auto& children = node ? node->Children() : window->Scanner.Tree.TopLevel();
            if (static_cast<std::size_t>(row) >= children.size())
                return nullptr;
            node = children[static_cast<std::size_t>(row)];
        }
        return node;
    }

    /// The view's row of the node at `path`; invalid while the node does not show.
    QModelIndex At(const std::vector<int>& path) const { return window->TreeModel->IndexOf(NodeAt(path)); }

    /// Selects the node at `path` as a click would; the node must show.
    void Select(const std::vector<int>& path)
    {
        const QModelIndex row = At(path);
        EXPECT_TRUE(row.isValid()) << "the node to select does not show";
        window->TVProjectlist->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
    }

    /// The lines the current-file list shows.
    std::vector<std::string> ListLines() const
    {
        std::vector<std::string> lines;
        const QAbstractItemModel* model = window->LtbCurrentFile->model();
        for (int row = 0; row < model->rowCount(); ++row)
            lines.push_back(model->index(row, 0).data().toString().toStdString());
        return lines;
    }
    /// The current-file list's selected row, -1 for none.
    int ListRow() const
    {
        const QModelIndexList rows = window->LtbCurrentFile->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.front().row();
    }

    TTempDir dir;
    TFakeDialogs dialogs;
    std::unique_ptr<TFrmMain> window;

private:
    TChangeDir cwd_;
};

