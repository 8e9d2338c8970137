#pragma once
// Helpers shared by the core tests: temporary folders of files and trees as text.
#include "scanner/UnitTree.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

/// A fresh folder under the system's temp folder, removed with everything in it.
class TTempDir {
public:
    TTempDir()
    {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() / ("qm-test-" + std::to_string(rd()) + std::to_string(::getpid()));
        std::filesystem::create_directories(path_);
    }
    ~TTempDir()
    {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

    /// Writes `bytes` to the file `name` (slashes make folders).
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        auto p = path_ / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(path_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path path_;
};

/// Runs with the current directory moved to `dir`, and moves back.
class TChangeDir {
public:
    explicit TChangeDir(const std::filesystem::path& dir) : old_(std::filesystem::current_path())
    {
        std::filesystem::current_path(dir);
    }
    ~TChangeDir() { std::filesystem::current_path(old_); }

private:
    std::filesystem::path old_;
};

/// The tree as indented text, one node a line with its icon: "Demo.dpr [1]\n\tMain.pas [3]\n".
inline std::string TreeText(const TUnitTree& tree, bool icons = true)
{
    std::string out;
    tree.Walk([&](const TTreeNode* node, std::size_t level) {
        out.append(level, '\t');
        out += node->Text();
        if (icons)
            out += " [" + std::to_string(node->Icon) + "]";
        out += "\n";
    });
    return out;
}

/// `text` with every "\n" turned into CR LF, as Delphi sources are written.
inline std::string CrLf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

/// True when the program `name` can be run from the shell's search path.
inline bool HasProgram(const std::string& name)
{
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

/// What `xmllint --noout` says about the XML file `path`: empty when it is well-formed.
inline std::string XmlLintErrors(const std::string& path)
{
    std::string out;
    if (FILE* p = ::popen(("xmllint --noout '" + path + "' 2>&1; echo \"exit $?\"").c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, p))
            out.append(buffer, n);
        ::pclose(p);
    }
    return out == "exit 0\n" ? std::string() : out;
}
