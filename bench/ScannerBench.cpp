// Micro-benchmarks of the scanner's hot paths: scanning a unit's lines, the sweep's text
// lookups and the overview writer on a deep tree.
#include "overview/OverviewFile.h"
#include "scanner/Scanner.h"

#include <benchmark/benchmark.h>

namespace {

TLines UnitLines(int names)
{
    TLines lines = {"unit Sample;", "", "interface", "", "uses"};
    for (int i = 0; i < names; ++i)
        lines.push_back("  Unit" + std::to_string(i) + (i + 1 < names ? "," : ";"));
    lines.push_back("type TSampleForm = class(TForm)");
    for (int i = 0; i < 200; ++i)
        lines.push_back("  procedure Step" + std::to_string(i) + "(const A: Integer; var B: string);");
    lines.push_back("implementation");
    lines.push_back("uses Impl1, Impl2, Impl3;");
    lines.push_back("end.");
    return lines;
}

void BM_ScanCurrentFile(benchmark::State& state)
{
    TScanner scanner;
    TLines lines = UnitLines(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        scanner.Tree.Clear();
        scanner.ProjectFileName = "Sample.pas";
        scanner.AddProjectRoot();
        scanner.CurrentFile.Load(lines);
        scanner.ScanCurrentFile();
        benchmark::DoNotOptimize(scanner.Tree.Count());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(lines.size()));
}
BENCHMARK(BM_ScanCurrentFile)->Arg(25)->Arg(250);

void BM_TextLookup(benchmark::State& state)
{
    TUnitTree tree;
    TTreeNode* root = tree.AddChild(nullptr, "Project.dpr", 1);
    for (int i = 0; i < state.range(0); ++i)
        tree.AddChild(root, "SomeRatherLongUnitName" + std::to_string(i) + ".pas*", 4);
    std::string probe = "SomeRatherLongUnitName" + std::to_string(state.range(0) / 2) + ".pas";
    for (auto _ : state)
        benchmark::DoNotOptimize(tree.HasReadText(probe));
}
BENCHMARK(BM_TextLookup)->Arg(1000)->Arg(100000);

void BM_WriteDeepOverview(benchmark::State& state)
{
    TUnitTree tree;
    TTreeNode* node = tree.AddChild(nullptr, "Project.dpr", 1);
    for (int i = 0; i < state.range(0); ++i)
        node = tree.AddChild(node, "Unit" + std::to_string(i) + ".pas", 5);
    for (auto _ : state) {
        std::size_t bytes = 0;
        WriteOverview(tree, [&](std::string_view line) { bytes += line.size(); });
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_WriteDeepOverview)->Arg(2000);

} // namespace
