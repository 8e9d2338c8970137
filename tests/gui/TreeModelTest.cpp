// The item model over the unit tree, checked by Qt's model tester while the tree is built,
// expanded node by node, edited and reloaded.
#include "../TestSupport.h"

#include "Pictures.h"
#include "TreeModel.h"
#include "UnitTreeView.h"
#include "overview/OverviewFile.h"
#include "scanner/Scanner.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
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

/// The rows as the view shows them: each text indented by its depth.
std::string RowsText(const TTreeModel& model)
{
    std::string out;
    for (int row = 0; row < model.rowCount(); ++row) {
        out.append(static_cast<std::size_t>(model.DepthAt(row)), '\t');
        out += model.index(row).data().toString().toStdString() + "\n";
    }
    return out;
}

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
    QSignalSpy removes(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

    // A whole build is one reset, not a row at a time, and shows the top level collapsed.
    model.Reset([&] { scanner.BuildProject("P.dpr"); });
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserts.count(), 0);
    EXPECT_EQ(RowsText(model), "P.dpr\n");
    TTreeNode* root = scanner.Tree.TopLevel()[0];

    // Expanding inserts the children's rows at once; a node without children is only marked.
    model.Expand(model.IndexOf(root));
    EXPECT_EQ(inserts.count(), 1);
    EXPECT_EQ(RowsText(model), "P.dpr\n\tA.pas*\n\tB.pas*\n");
    TTreeNode* a = root->Children()[0];
    model.Expand(model.IndexOf(a));
    EXPECT_TRUE(model.IsExpanded(a));
    EXPECT_EQ(inserts.count(), 1);

    // A double click on the expanded A adds its units row by row under it and drops its mark.
    scanner.ExpandByUser(a);
    EXPECT_EQ(inserts.count(), 4);
    EXPECT_EQ(RowsText(model), "P.dpr\n\tA.pas\n\t\tB.pas*\n\t\tC.pas*\n\t\tD.pas*\n\tB.pas*\n");
    EXPECT_GE(changes.count(), 1);
    for (int row = 0; row < model.rowCount(); ++row)
        EXPECT_EQ(model.IndexOf(TTreeModel::NodeOf(model.index(row))), model.index(row));
    EXPECT_EQ(model.ParentIndex(model.index(4)), model.index(1));
    EXPECT_EQ(model.ParentIndex(model.index(5)), model.index(0));
    EXPECT_FALSE(model.ParentIndex(model.index(0)).isValid());

    // Nodes appended under a collapsed node stay hidden until it opens, expansions kept.
    model.Collapse(model.IndexOf(a));
    EXPECT_EQ(removes.count(), 1);
    EXPECT_EQ(RowsText(model), "P.dpr\n\tA.pas\n\tB.pas*\n");
    model.Expand(model.IndexOf(a->Children()[0])); // hidden: nothing shows
    const int before = inserts.count();
    scanner.Tree.AddChild(a, "W");
    EXPECT_EQ(inserts.count(), before);
    model.Collapse(model.IndexOf(root));
    EXPECT_EQ(RowsText(model), "P.dpr\n");
    EXPECT_FALSE(model.IndexOf(a).isValid());
    model.Expand(model.IndexOf(root));
    model.Expand(model.IndexOf(a));
    EXPECT_EQ(RowsText(model), "P.dpr\n\tA.pas\n\t\tB.pas*\n\t\tC.pas*\n\t\tD.pas*\n\t\tW\n\tB.pas*\n");

    // An edit in place goes through the tree, so lookups see it.
    const QModelIndex b = model.IndexOf(root->Children()[1]);
    EXPECT_TRUE(model.setData(b, "E.pas*"));
    EXPECT_EQ(scanner.FindNodeByText("E.pas*"), TTreeModel::NodeOf(b));
    EXPECT_EQ(b.data().toString(), "E.pas*");

    // A load that fails part-way still ends its reset, and the model follows appends after it.
    EXPECT_THROW(model.Reset([&] { ReadOverviewText(scanner.Tree, "X\n\tY\n\t\t\tZ\n"); }), std::exception);
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(RowsText(model), "X\n");
    scanner.Tree.AddChild(nullptr, "T");
    EXPECT_EQ(RowsText(model), "X\nT\n");
    model.Expand(model.index(0));
    scanner.Tree.AddChild(scanner.Tree.TopLevel()[0], "W");
    EXPECT_EQ(RowsText(model), "X\n\tY\n\tW\nT\n");

    model.Reset([&] { scanner.Tree.Clear(); });
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(TModelProblems::Reported.isEmpty()) << TModelProblems::Reported.join('\n').toStdString();
}

TEST(TreeModel, ExpandAllSubtreesAndRevealKeepTheSelectedRowOnItsNode)
{
    TModelProblems problems;
    TModelProblems::Reported.clear();
    TUnitTree tree;
    TTreeModel model(tree);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.Reset([&] {
        TTreeNode* p = tree.AddChild(nullptr, "P");
        TTreeNode* a = tree.AddChild(p, "A");
        tree.AddChild(tree.AddChild(a, "A1"), "A11");
        tree.AddChild(p, "B");
        tree.AddChild(tree.AddChild(tree.AddChild(p, "C"), "C1"), "C11");
    });
    const TTreeNode* p = tree.TopLevel()[0];
    model.Expand(model.IndexOf(p));
    const QPersistentModelIndex c = model.IndexOf(p->Children()[2]);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    model.ExpandAll();
    EXPECT_EQ(RowsText(model), "P\n\tA\n\t\tA1\n\t\t\tA11\n\tB\n\tC\n\t\tC1\n\t\t\tC11\n");
    EXPECT_EQ(c.row(), 5);
    EXPECT_EQ(resets.count(), 0);

    model.Collapse(model.IndexOf(p->Children()[0]));
    model.Collapse(model.IndexOf(p));
    EXPECT_EQ(RowsText(model), "P\n");
    EXPECT_FALSE(c.isValid());

    // Revealing a hidden node opens its collapsed ancestors only.
    const QModelIndex a11 = model.Reveal(p->Children()[0]->Children()[0]->Children()[0]);
    EXPECT_EQ(RowsText(model), "P\n\tA\n\t\tA1\n\t\t\tA11\n\tB\n\tC\n\t\tC1\n\t\t\tC11\n");
    EXPECT_EQ(a11.data().toString(), "A11");

    model.Collapse(model.IndexOf(p->Children()[2]));
    const QPersistentModelIndex b = model.IndexOf(p->Children()[1]);
    model.Collapse(model.IndexOf(p->Children()[0]));
    EXPECT_EQ(RowsText(model), "P\n\tA\n\tB\n\tC\n");
    model.ExpandSubtree(model.IndexOf(p->Children()[2]));
    EXPECT_EQ(RowsText(model), "P\n\tA\n\tB\n\tC\n\t\tC1\n\t\t\tC11\n");
    model.ExpandSubtree(model.IndexOf(p));
    EXPECT_EQ(RowsText(model), "P\n\tA\n\t\tA1\n\t\t\tA11\n\tB\n\tC\n\t\tC1\n\t\t\tC11\n");
    EXPECT_EQ(b.row(), 4);
    EXPECT_TRUE(TModelProblems::Reported.isEmpty()) << TModelProblems::Reported.join('\n').toStdString();
}

TEST(TreeModel, AChainOfAHundredThousandLevelsOpensAndClosesInOnePass)
{
    TUnitTree tree;
    TTreeModel model(tree);
    const int levels = 100000;
    TTreeNode* deepest = nullptr;
    model.Reset([&] {
        TTreeNode* n = tree.AddChild(nullptr, "Deep.dpr", 1);
        for (int i = 0; i < levels; ++i)
            n = tree.AddChild(n, "U" + std::to_string(i) + ".pas", 5);
        deepest = n;
    });
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    QElapsedTimer clock;
    clock.start();
    const QModelIndex found = model.Reveal(deepest);
    EXPECT_EQ(inserts.count(), 1);
    EXPECT_EQ(found.row(), levels);
    EXPECT_EQ(model.DepthAt(found.row()), levels);
    model.Collapse(model.index(0));
    EXPECT_EQ(model.rowCount(), 1);
    model.ExpandAll();
    EXPECT_EQ(model.rowCount(), levels + 1);
    model.Collapse(model.index(levels / 2));
    EXPECT_EQ(model.rowCount(), levels / 2 + 1);
    model.ExpandSubtree(model.index(0));
    EXPECT_EQ(model.rowCount(), levels + 1);
    EXPECT_LT(clock.elapsed(), 5000);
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
    model.ExpandAll();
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

TEST(TreeModel, LibraryUnitsShowGreyed)
{
    TTempDir dir;
    TChangeDir cwd(dir.Path());
    dir.Write("P.dpr", CrLf("program P;\nuses\n  SysUtils, Own;\nbegin end.\n"));
    dir.Write("Own.pas", CrLf("unit Own;\ninterface\nuses Vcl.Forms;\nimplementation\nend.\n"));
    TScanner scanner;
    scanner.PascalSyntax = true;
    TTreeModel model(scanner.Tree);
    const QList<QPixmap> icons = IconPictures();
    model.SetIcons({icons.begin(), icons.end()});
    TUnitTreeView view(QIcon{});
    view.setModel(&model);
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    model.Reset([&] { scanner.BuildProject("P.dpr"); });
    model.ExpandAll();
    ASSERT_EQ(RowsText(model), "P.dpr\n\tSysUtils.pas\n\tOwn.pas\n\t\tVcl.Forms.pas\n");
    auto grab = [&] {
        QTest::qWait(0);
        return view.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    };
    // Dark text pixels and coloured picture pixels of a row.
    auto looks = [&](const QImage& shot, int row) {
        const QRect r = view.ItemRect(model.index(row)).intersected(shot.rect()); // picture and text
        int dark = 0, coloured = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb p = shot.pixel(x, y);
                dark += qRed(p) < 64 && qGreen(p) < 64 && qBlue(p) < 64 ? 1 : 0;
                coloured += std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)}) > 60 ? 1 : 0;
            }
        return std::pair{dark, coloured};
    };

    // Without the scanner no row is greyed.
    QImage shot = grab();
    EXPECT_GT(looks(shot, 1).first, 0);
    EXPECT_GT(looks(shot, 1).second, 0);
    EXPECT_FALSE(model.index(1).data(Qt::ForegroundRole).isValid());

    model.SetScanner(&scanner);
    shot = grab();
    for (int row : {1, 3}) { // SysUtils and Vcl.Forms: grey text, a grey picture
        SCOPED_TRACE(row);
        EXPECT_EQ(model.index(row).data(Qt::ForegroundRole).value<QColor>(), TTreeModel::LibraryTextColor());
        EXPECT_EQ(looks(shot, row), std::pair(0, 0));
    }
    for (int row : {0, 2}) { // the project and its own unit as before
        SCOPED_TRACE(row);
        EXPECT_FALSE(model.index(row).data(Qt::ForegroundRole).isValid());
        EXPECT_GT(looks(shot, row).first, 0);
        EXPECT_GT(looks(shot, row).second, 0);
    }

    // Built by the line rules, the same units are missing ones.
    scanner.PascalSyntax = false;
    model.Reset([&] { scanner.BuildProject("P.dpr"); });
    model.ExpandAll();
    EXPECT_FALSE(model.index(1).data(Qt::ForegroundRole).isValid());
}

namespace {

/// A Delphi program whose tree holds a library unit (SysUtils), a missing one (Gone, also
/// repeated under Own) and units that are read, shown in a view.
struct TNotFoundTree {
    TTempDir dir;
    TChangeDir cwd{dir.Path()};
    TScanner scanner;
    TTreeModel model{scanner.Tree};
    TUnitTreeView view{QIcon{}};

    TNotFoundTree()
    {
        dir.Write("P.dpr", CrLf("program P;\nuses\n  SysUtils, Gone, Own;\nbegin end.\n"));
        dir.Write("Own.pas", CrLf("unit Own;\ninterface\nuses Gone;\nimplementation\nend.\n"));
        scanner.PascalSyntax = true;
        const QList<QPixmap> icons = IconPictures();
        model.SetIcons({icons.begin(), icons.end()});
        model.SetScanner(&scanner);
        view.setModel(&model);
        view.resize(300, 200);
        view.show();
    }
    void Build()
    {
        model.Reset([&] { scanner.BuildProject("P.dpr"); });
        model.ExpandAll();
    }
    QImage Shot()
    {
        QTest::qWait(0);
        return view.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    }
    /// Pixels of the row's picture that are the missing mark's red.
    int RedInPicture(const QImage& shot, int row) const
    {
        const QRect text = view.TextRect(model.index(row));
        const QRect picture = view.ItemRect(model.index(row)).intersected(QRect(0, text.top(), text.left(), text.height()));
        int red = 0;
        for (int y = picture.top(); y <= picture.bottom(); ++y)
            for (int x = picture.left(); x <= picture.right(); ++x) {
                const QRgb p = shot.pixel(x, y);
                red += qRed(p) > 180 && qGreen(p) < 60 && qBlue(p) < 60 ? 1 : 0;
            }
        return red;
    }
};

} // namespace

TEST(TreeModel, UnitsNotFoundShowGreyedTheLibrarysAndTheMissingOnesApart)
{
    TNotFoundTree t;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.view));
    t.Build();
    ASSERT_EQ(RowsText(t.model), "P.dpr\n\tSysUtils.pas\n\tGone.pas\n\tOwn.pas\n\t\tGone.pas\n");
    const QImage shot = t.Shot();
    struct Case {
        int row;
        bool grey, italic, crossed;
        QString tip;
    };
    const Case cases[] = {
        {0, false, false, false, {}},                                 // the project
        {1, true, false, false, TTreeModel::LibraryUnitTip()},        // SysUtils: the library's
        {2, true, true, true, TTreeModel::MissingUnitTip()},          // Gone: missing
        {3, false, false, false, {}},                                 // Own: read
        {4, true, true, true, TTreeModel::MissingUnitTip()},          // Gone again, under Own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const QModelIndex index = t.model.index(c.row);
        EXPECT_EQ(index.data(Qt::ForegroundRole).isValid(), c.grey);
        if (c.grey)
            EXPECT_EQ(index.data(Qt::ForegroundRole).value<QColor>(), TTreeModel::LibraryTextColor());
        EXPECT_EQ(index.data(Qt::FontRole).isValid() && index.data(Qt::FontRole).value<QFont>().italic(), c.italic);
        EXPECT_EQ(index.data(Qt::ToolTipRole).toString(), c.tip);
        // On screen, the red cross marks the missing unit's picture only.
        EXPECT_EQ(t.RedInPicture(shot, c.row) > 4, c.crossed);
    }
    // Pointing at such a node says which it is.
    for (int row : {1, 2}) {
        SCOPED_TRACE(row);
        const QPoint at = t.view.TextRect(t.model.index(row)).center();
        QHelpEvent help(QEvent::ToolTip, at, t.view.viewport()->mapToGlobal(at));
        QApplication::sendEvent(t.view.viewport(), &help);
        EXPECT_EQ(QToolTip::text(), row == 1 ? TTreeModel::LibraryUnitTip() : TTreeModel::MissingUnitTip());
    }
    // The two kinds' pictures differ, and neither is the plain tile.
    const QImage library = qvariant_cast<QIcon>(t.model.index(1).data(Qt::DecorationRole)).pixmap(16, 12).toImage();
    const QImage missing = qvariant_cast<QIcon>(t.model.index(2).data(Qt::DecorationRole)).pixmap(16, 12).toImage();
    const QImage plain = t.model.Icons()[4].pixmap(16, 12).toImage();
    EXPECT_NE(library, missing);
    EXPECT_NE(plain.convertToFormat(QImage::Format_ARGB32), missing.convertToFormat(QImage::Format_ARGB32));

    // Once the unit's file is there, the next build reads it and it looks as any other.
    t.dir.Write("Gone.pas", CrLf("unit Gone;\ninterface\nimplementation\nend.\n"));
    t.Build();
    ASSERT_EQ(RowsText(t.model), "P.dpr\n\tSysUtils.pas\n\tGone.pas\n\tOwn.pas\n\t\tGone.pas\n");
    EXPECT_FALSE(t.model.index(2).data(Qt::ForegroundRole).isValid());
    EXPECT_FALSE(t.model.index(2).data(Qt::FontRole).isValid());
    EXPECT_EQ(t.RedInPicture(t.Shot(), 2), 0);
}

// The tree of a missing and a library unit, for a look: QUILLMONT_PICTURE_FOLDER names the folder
// (default: the system's temp folder) that gets units-not-found.png.
TEST(TreeModel, DISABLED_PictureOfUnitsNotFound)
{
    TNotFoundTree t;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.view));
    t.Build();
    t.view.setCurrentIndex(t.model.index(3));
    const QByteArray env = qgetenv("QUILLMONT_PICTURE_FOLDER");
    const QString folder = env.isEmpty() ? QString::fromStdString(std::filesystem::temp_directory_path().string())
                                         : QString::fromLocal8Bit(env);
    QTest::qWait(20);
    EXPECT_TRUE(t.view.grab().save(folder + "/units-not-found.png"));
}
