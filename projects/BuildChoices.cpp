/*
 * Collects the build modes, configurations and platforms that a project file offers.
 * ReadBuildChoices picks a reader by the file name's ending, loads the XML and hands over its root
 * element. Both readers fill the lists through AddOnce, which trims names and drops blanks and
 * repeats. The Delphi reader takes the explicit lists first and turns to ConditionValues only for
 * a list that stays empty.
 */
#include "projects/BuildChoices.h"

#include "core/Strings.h"
#include "projects/ProjectXml.h"

#include <string_view>

namespace {

void AddOnce(std::vector<std::string>& list, std::string_view name)
{
    const std::string trimmed = Trim(name);
    if (trimmed.empty())
        return;
    const std::string key = LowerCase(trimmed);
    for (const std::string& s : list)
        if (LowerCase(s) == key)
            return;
    list.push_back(trimmed);
}

/// Every value a condition compares the property `upperName` with ("'$(CONFIG)'=='Debug'"),
/// added to `into`; an empty value ("the property is not set") is none.
void ConditionValues(const pugi::xml_node& root, std::string_view upperName, std::vector<std::string>& into)
{
    const std::string needle = "'$(" + std::string(upperName) + ")'";
    // The stack is explicit, so deeply nested elements cost heap memory and not call depth.
    std::vector<pugi::xml_node> pending{root};
    while (!pending.empty()) {
        const pugi::xml_node node = pending.back();
        pending.pop_back();
        // Last child first on the stack: the conditions are met in the file's order.
        for (pugi::xml_node child = node.last_child(); child; child = child.previous_sibling())
            pending.push_back(child);
        const std::string_view text = node.attribute("Condition").value();
        for (std::size_t at = FindUpperCase(text, needle); at != std::string_view::npos;
             at = FindUpperCase(text, needle, at + needle.size())) {
            // In '$(Config)'=='Debug' the needle takes 11 characters, so p starts at 11 on the ==,
            // moves to the quote at 13, and end is 19: the 5 characters from 14 on are the value.
            std::size_t p = at + needle.size();
            while (p < text.size() && text[p] == ' ')
                ++p;
            // p is at most text.size(), so compare cannot throw. Another operator, such as !=,
            // names no value here, and the search goes on after this needle.
            if (text.compare(p, 2, "==") != 0)
                continue;
            p += 2;
            while (p < text.size() && text[p] == ' ')
                ++p;
            if (p >= text.size() || text[p] != '\'')
                continue;
            const std::size_t end = text.find('\'', p + 1);
            if (end == std::string_view::npos)
                continue;
            AddOnce(into, text.substr(p + 1, end - p - 1));
        }
    }
}

void ReadLazarusChoices(const pugi::xml_node& root, TBuildChoices& choices)
{
    // Only the modes have names: SharedMatrixOptions sits among them.
    for (const pugi::xml_node& mode : root.child("ProjectOptions").child("BuildModes").children()) {
        const pugi::xml_attribute name = mode.attribute("Name");
        if (!name || Trim(name.as_string()).empty())
            continue;
        AddOnce(choices.BuildModes, name.as_string());
        // With several modes marked, the first stays the default; a missing Default attribute
        // reads as false.
        if (mode.attribute("Default").as_bool() && choices.DefaultBuildMode.empty())
            choices.DefaultBuildMode = Trim(name.as_string());
    }
}

void ReadDelphiChoices(const pugi::xml_node& project, TBuildChoices& choices)
{
    for (const pugi::xml_node& group : project.children("ItemGroup"))
        for (const pugi::xml_node& config : group.children("BuildConfiguration"))
            if (LowerCase(Trim(config.attribute("Include").as_string())) != "base")
                AddOnce(choices.Configs, config.attribute("Include").as_string());
    // A file whose items name only Base gets here too, since Base was never added.
    if (choices.Configs.empty()) {
        ConditionValues(project, "CONFIG", choices.Configs);
        // ConditionValues takes any value tested, so Base has to be removed afterwards.
        std::erase_if(choices.Configs, [](const std::string& c) { return LowerCase(c) == "base"; });
    }
    // A missing element gives a null node, whose children are an empty range, so no checks are
    // needed along the way.
    const pugi::xml_node platforms =
        project.child("ProjectExtensions").child("BorlandProject").child("Platforms");
    for (const pugi::xml_node& platform : platforms.children("Platform"))
        if (LowerCase(Trim(platform.text().as_string())) == "true")
            AddOnce(choices.Platforms, platform.attribute("value").as_string());
    if (choices.Platforms.empty())
        ConditionValues(project, "PLATFORM", choices.Platforms);
}

} // namespace

TBuildChoices ReadBuildChoices(const std::string& fileName)
{
    TBuildChoices choices;
    const bool lazarus = EndsWithIgnoringCase(fileName, ".lpi");
    // Any other ending returns empty choices before a file is opened.
    if (!lazarus && !EndsWithIgnoringCase(fileName, ".dproj"))
        return choices;
    pugi::xml_document doc;
    LoadProjectXml(fileName, doc);
    if (lazarus)
        ReadLazarusChoices(doc.document_element(), choices);
    else
        ReadDelphiChoices(doc.document_element(), choices);
    return choices;
}
