#pragma once
// A scanner working on a fixture folder of files, shared by the scanner and analysis tests.
#include "scanner/Scanner.h"
#include "TestSupport.h"

#include <string>
#include <vector>

/// A scanner on a fixture folder that is the current directory while it lives; status
/// messages are collected in `status`.
struct TScanFixture {
    TTempDir dir;
    TChangeDir cd{dir.Path()};
    TScanner scanner;
    std::vector<std::string> status;

    TScanFixture() { scanner.OnStatus = [this](const std::string& s) { status.push_back(s); }; }
    /// Writes a source file with CR LF line ends.
    void File(const std::string& name, const std::string& text) const { dir.Write(name, CrLf(text)); }
};
