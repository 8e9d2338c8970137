// Micro-benchmarks of the scanner's hot paths: scanning a unit's lines, the sweep's text
// lookups, the unit records, the file lookups in search folders, splitting a file into lines
// and the overview writer on a deep tree.
#include "overview/OverviewFile.h"
#include "scanner/Scanner.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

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
    // A different text each time, as the sweep asks: nothing is answered from the last lookup.
    std::vector<std::string> probes;
    for (int i = 0; i < 1024; ++i)
        probes.push_back("SomeRatherLongUnitName" + std::to_string(i * 7919 % state.range(0)) + ".pas");
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(tree.HasReadText(probes[i++ % probes.size()]));
}
BENCHMARK(BM_TextLookup)->Arg(1000)->Arg(100000);

void BM_RegistryAdd(benchmark::State& state)
{
    // Records of a build: each unit named many times, by one file after another.
    std::vector<std::string> names;
    for (int i = 0; i < state.range(0); ++i)
        names.push_back("SomeRatherLongUnitName" + std::to_string(i) + ".pas*");
    const std::string foundIn = "SomeRatherLongUnitName0.pas";
    std::size_t i = 0;
    TUnitRegistry registry;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&registry.Add(names[i], 0, foundIn));
        i = (i * 7 + 1) % names.size();
    }
}
BENCHMARK(BM_RegistryAdd)->Arg(40000);

void BM_FindFileInSearchFolders(benchmark::State& state)
{
    // Every unit name looked for in every search folder, as a build does for the units that
    // do not lie in the project's folder.
    const int folders = 20, perFolder = static_cast<int>(state.range(0));
    auto root = std::filesystem::temp_directory_path() / ("qm-bench-" + std::to_string(::getpid()));
    std::vector<std::string> names;
    for (int f = 0; f < folders; ++f) {
        auto dir = root / ("lib" + std::to_string(f));
        std::filesystem::create_directories(dir);
        for (int n = 0; n < perFolder; ++n) {
            names.push_back("Unit" + std::to_string(f) + "_" + std::to_string(n) + ".pas");
            std::ofstream(dir / names.back());
        }
    }
    std::filesystem::current_path(root);
    TFileLocator locator;
    std::size_t found = 0, lookups = 0;
    for (auto _ : state) {
        for (std::size_t k = 0; k < 64; ++k) {
            const std::string& name = names[(lookups / folders) % names.size()];
            found += locator.FindFile("LIB" + std::to_string(lookups % folders) + "\\" + name).has_value();
            ++lookups;
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(static_cast<long>(lookups));
    std::filesystem::current_path(root.parent_path());
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_FindFileInSearchFolders)->Arg(1000);

void BM_SplitLines(benchmark::State& state)
{
    std::string text = JoinLinesCrLf(UnitLines(250));
    for (auto _ : state) {
        TLines lines = SplitLines(text);
        benchmark::DoNotOptimize(lines.data());
        RecycleLines(std::move(lines));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(text.size()));
}
BENCHMARK(BM_SplitLines);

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
