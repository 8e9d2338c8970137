#include "overview/OverviewFile.h"

#include "core/Errors.h"
#include "core/TextLines.h"

void WriteOverviewLine(std::size_t level, std::string_view text, const std::function<void(std::string_view)>& sink)
{
    static const std::string tabs(1 << 16, '\t');
    for (; level > tabs.size(); level -= tabs.size())
        sink(tabs);
    sink(std::string_view(tabs).substr(0, level));
    sink(text);
    sink("\r\n");
}

void WriteOverview(const TUnitTree& tree, const std::function<void(std::string_view)>& sink)
{
    tree.Visit([&](const TTreeNode* node, std::size_t level) { WriteOverviewLine(level, tree.TextOf(node), sink); });
}

void WriteOverviewAfter(const TUnitTree& tree, const TTreeNode* last, const std::function<void(std::string_view)>& sink)
{
    if (!last)
        return WriteOverview(tree, sink);
    std::size_t level = last->Level();
    for (const TTreeNode* node = tree.Next(last, level); node; node = tree.Next(node, level))
        WriteOverviewLine(level, tree.TextOf(node), sink);
}

std::string OverviewBytes(const TUnitTree& tree)
{
    std::string out;
    WriteOverview(tree, [&](std::string_view line) { out += line; });
    return out;
}

void WriteOverviewFile(const TUnitTree& tree, const std::string& name)
{
    TFileWriter writer(name);
    WriteOverview(tree, [&](std::string_view piece) { writer.WriteStable(piece); });
    writer.Commit();
}

void ReadOverviewText(TUnitTree& tree, std::string_view bytes)
{
    tree.Clear();
    TTreeNode* previous = nullptr;
    std::size_t previousLevel = 0;
    for (std::string_view line : SplitLineViews(bytes)) {
        std::size_t level = 0;
        while (level < line.size() && (line[level] == '\t' || line[level] == ' '))
            ++level;
        std::string text(line.substr(level));
        TTreeNode* parent = nullptr;
        if (!previous) {
            level = 0; // the first line is a top-level node however far it is indented
        } else if (level == previousLevel + 1) {
            parent = previous;
        } else if (level <= previousLevel) {
            // The new node follows the ancestor of the previous node that stands at its level.
            parent = previous;
            for (std::size_t up = previousLevel - level + 1; up > 0; --up)
                parent = parent->Parent();
        } else {
            throw InvalidLevel(static_cast<long>(level), text);
        }
        previous = tree.AddChild(parent, std::move(text), 0);
        previousLevel = level;
    }
}

void ReadOverviewFile(TUnitTree& tree, const std::string& name)
{
    std::string bytes = ReadFileBytes(name);
    ReadOverviewText(tree, bytes);
}
