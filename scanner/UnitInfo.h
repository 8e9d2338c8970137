#pragma once
#include "core/HashTable.h"

#include <cstdint>
#include <deque>
#include <string>

/// The kind of a unit, which decides its icon. One byte: it is kept with each node.
enum class TUnitKind : std::uint8_t { ukForm, ukInterface, ukImplementation };

/// The picture of a kind (TNodeIcon): niForm, niInterfaceUnit, niImplementationUnit.
int IconOf(TUnitKind kind);

/// The record of one unit added to the tree.
class TUnitInfo {
public:
    std::int16_t Status = 0;
    /// Index of the last line of the file being scanned when the unit was added (-1 for an
    /// empty file).
    std::int32_t LastLine = 0;

    /// The node text given to the unit (with ".pas" and, when pending, "*").
    const std::string& GetName() const { return *name_; }
    /// The file being scanned when the unit was added, as named in the tree.
    const std::string& FoundIn() const { return *foundIn_; }
    void SetStatus(std::int16_t status) { Status = status; }
    void SetLastLine(std::int32_t lastLine) { LastLine = lastLine; }

private:
    friend class TUnitRegistry;
    // Texts repeat across records (a unit is named by many files), so each is stored once.
    const std::string* name_ = nullptr;
    const std::string* foundIn_ = nullptr;
};

/// Every unit record, in the order of addition, across builds. Owns its records; their
/// addresses stay valid for the registry's life.
class TUnitRegistry {
public:
    /// Appends a record and returns it.
    TUnitInfo& Add(const std::string& name, std::int32_t lastLine, const std::string& foundIn);
    /// As Add, with the name as Intern returned it.
    TUnitInfo& Add(const std::string* name, std::int32_t lastLine, const std::string& foundIn);
    /// The registry's own copy of a text, valid for the registry's life.
    const std::string* Intern(std::string_view text) { return &texts_.emplace(text, TNone{}).first->first; }
    /// A copy of a text valid for the registry's life, not shared with the copies of equal
    /// texts: for a caller that keeps it and asks once for each text, without a lookup.
    const std::string* Keep(std::string_view text) { return &kept_.emplace_back(text); }
    std::size_t Count() const { return records_.size(); }
    const TUnitInfo& operator[](std::size_t index) const { return records_[index]; }
    void SetName(TUnitInfo& info, const std::string& name) { info.name_ = Intern(name); }
    /// As Add, with the file as FoundInText returned it.
    TUnitInfo& Add(const std::string* name, std::int32_t lastLine, const std::string* foundIn);
    /// The registry's copy of a file name, for the records of the units found in it.
    const std::string* FoundInText(const std::string& foundIn)
    {
        // A file's units come one after another: most records name the file of the one before.
        if (!lastFoundIn_ || *lastFoundIn_ != foundIn)
            lastFoundIn_ = Intern(foundIn);
        return lastFoundIn_;
    }
    void SetFoundIn(TUnitInfo& info, const std::string& foundIn) { info.foundIn_ = FoundInText(foundIn); }

private:
    struct TNone {};
    std::deque<TUnitInfo> records_;
    TStringTable<TNone> texts_;
    std::deque<std::string> kept_;
    const std::string* lastFoundIn_ = nullptr;
};
