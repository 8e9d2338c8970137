// The item model over the unit tree, checked by Qt's model tester while the tree is built,
// expanded node by node, edited and reloaded.
#include "../TestSupport.h"

#include "TreeModel.h"
#include "UnitTreeView.h"
#include "overview/OverviewFile.h"
#include "scanner/Scanner.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>

namespace {

/// Collects what Qt's model tester reports.
class TModelProblems {
public:
    TModelProblems() { previous_ = qInstallMessageHandler(&TModelProblems::Handle); }
    ~TModelProblems() { qInstallMessageHandler(previous_); }
    static inline QStringList Reported;

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (type != QtDebugMsg && context.category && QByteArray(context.category).startsWith("qt.modeltest"))
            Reported << text;
    }
    QtMessageHandler previous_;
};

/// A project whose units the scan finds beside it.
struct TProject {
    TTempDir dir;
    TChangeDir cwd{dir.Path()};
    TProject()
    {
        dir.Write("P.dpr", CrLf("program P;\nuses\n  A in 'A.pas',\n  B;\nbegin end.\n"));
        dir.Write("A.pas", CrLf("unit A;\ninterface\nuses B, C;\ntype T = class(TForm) end;\nimplementation\nuses D;\nend.\n"));
        dir.Write("B.pas", CrLf("unit B;\ninterface\nuses C;\nimplementation\nend.\n"));
        dir.Write("C.pas", CrLf("unit C;\ninterface\nimplementation\nend.\n"));
    }
};

TEST(TreeModel, FollowsBuildsExpansionsEditsAndLoads)
{
    TModelProblems problems;
    TModelProblems::Reported.clear();
    TProject project;
    TScanner scanner;
    scanner.AutoScan = false;
    TTreeModel model(scanner.Tree);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

    model.Reset([&] { scanner.BuildProject("P.dpr"); });
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserts.count(), 0); // a whole build is one reset, not a row at a time
    ASSERT_EQ(model.rowCount(), 1);
    const QModelIndex root = model.index(0, 0);
    EXPECT_EQ(root.data().toString(), "P.dpr");
    EXPECT_EQ(model.rowCount(root), 2);

    // Expanding A adds its units row by row under it and drops its mark.
    const QModelIndex a = model.index(0, 0, root);
    scanner.ExpandByUser(TTreeModel::NodeOf(a));
    EXPECT_EQ(inserts.count(), 3);
    EXPECT_EQ(model.rowCount(a), 3);
    EXPECT_EQ(a.data().toString(), "A.pas");
    EXPECT_EQ(model.index(2, 0, a).data().toString(), "D.pas*");
    EXPECT_GE(changes.count(), 1);
    EXPECT_EQ(model.parent(model.index(2, 0, a)), a);
    EXPECT_EQ(model.IndexOf(TTreeModel::NodeOf(model.index(1, 0, a))), model.index(1, 0, a));

    // An edit in place goes through the tree, so lookups see it.
    const QModelIndex b = model.index(1, 0, root);
    EXPECT_TRUE(model.setData(b, "E.pas*"));
    EXPECT_EQ(scanner.FindNodeByText("E.pas*"), TTreeModel::NodeOf(b));
    EXPECT_EQ(b.data().toString(), "E.pas*");

    // A load that fails part-way still ends its reset, and the model follows appends after it.
    EXPECT_THROW(model.Reset([&] { ReadOverviewText(scanner.Tree, "X\n\tY\n\t\t\tZ\n"); }), std::exception);
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 1);
    const int before = inserts.count();
    scanner.Tree.AddChild(scanner.Tree.TopLevel()[0], "W");
    EXPECT_EQ(inserts.count(), before + 1);
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 2);

    model.Reset([&] { scanner.Tree.Clear(); });
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(TModelProblems::Reported.isEmpty()) << TModelProblems::Reported.join('\n').toStdString();
}

TEST(TreeModel, ShowsBytesAsUtf8OrWindows1252AndStoresEditsAsUtf8)
{
    TUnitTree tree;
    TTreeModel model(tree);
    tree.AddChild(nullptr, "Caf\xE9.pas*");     // Windows-1252
    tree.AddChild(nullptr, "Caf\xC3\xA9.pas*"); // UTF-8
    EXPECT_EQ(model.index(0, 0).data().toString(), QString::fromUtf8("Café.pas*"));
    EXPECT_EQ(model.index(1, 0).data().toString(), QString::fromUtf8("Café.pas*"));

    // An editor closed without a change keeps the bytes.
    EXPECT_TRUE(model.setData(model.index(0, 0), QString::fromUtf8("Café.pas*")));
    EXPECT_EQ(tree.TopLevel()[0]->Text(), "Caf\xE9.pas*");
    EXPECT_TRUE(model.setData(model.index(0, 0), QString::fromUtf8("Caféx.pas*")));
    EXPECT_EQ(tree.TopLevel()[0]->Text(), "Caf\xC3\xA9x.pas*");
}

TEST(TreeModel, AViewOfTwoHundredThousandNodesBuildsExpandsAndScrollsQuickly)
{
    TUnitTree tree;
    TTreeModel model(tree);
    TUnitTreeView view(QIcon{});
    view.setModel(&model);
    view.resize(400, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    QElapsedTimer clock;
    clock.start();
    model.Reset([&] {
        TTreeNode* root = tree.AddChild(nullptr, "Big.dpr", 1);
        for (int u = 0; u < 2000; ++u) {
            TTreeNode* unit = tree.AddChild(root, "Unit" + std::to_string(u) + ".pas", 4);
            for (int k = 0; k < 99; ++k)
                tree.AddChild(unit, "Used" + std::to_string(u) + "_" + std::to_string(k) + ".pas", 5);
        }
    });
    ASSERT_EQ(tree.Count(), 200001u);
    view.expandAll();
    QTest::qWait(0);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    QTest::qWait(0);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    QTest::qWait(0);
    const auto elapsed = std::chrono::milliseconds(clock.elapsed());
    std::cout << "200001 nodes: build, expand all and scroll in " << elapsed.count() << " ms\n";
    // Generous for a sanitizer build on a slow machine; a view that walks every row per change
    // takes minutes.
    EXPECT_LT(elapsed, std::chrono::seconds(20));
    EXPECT_TRUE(view.indexAt(QPoint(50, 50)).isValid());
}

} // namespace
