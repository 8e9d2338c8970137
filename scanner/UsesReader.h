#pragma once
// The two ways to read a file's uses clauses. Both hand what they find to the scanner in the
// order it stands in the file; everything after that (nodes, repeats, the sweep) is the same.
class TScanner;

/// Reads the file held in the scanner's CurrentFile from its top: each unit found goes to
/// AddFileUnit (a quoted path), AddInterfaceUnit or AddImplementationUnit (as InInterfacePart
/// says), the implementation section turns InInterfacePart off, and a form declaration gives
/// CurrentNode the form icon.
class IUsesReader {
public:
    virtual ~IUsesReader() = default;
    virtual void ReadUses(TScanner& scanner) = 0;
};

/// The line rules: a clause starts with "uses " in column one and runs to the line that holds
/// a semicolon; its lines are split at quotes, commas and semicolons.
class TLineUsesReader final : public IUsesReader {
public:
    void ReadUses(TScanner& scanner) override;
};

/// The Pascal tokens: uses clauses wherever they stand, comments skipped, conditional
/// compilation evaluated from the build's defines, include files read in place.
class TPascalUsesReader final : public IUsesReader {
public:
    void ReadUses(TScanner& scanner) override;
};
