#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_set>

/// The kind of a unit, which decides its icon.
enum class TUnitKind { ukForm, ukInterface, ukImplementation };

/// Icon number of a kind: 3 form, 4 interface unit, 5 implementation unit.
int IconOf(TUnitKind kind);

/// The record of one unit added to the tree.
class TUnitInfo {
public:
    /// The node text given to the unit (with ".pas" and, when pending, "*").
    std::string Name;
    std::int16_t Status = 0;
    /// Index of the last line of the file being scanned when the unit was added (-1 for an
    /// empty file).
    std::int32_t LastLine = 0;

    const std::string& GetName() const { return Name; }
    const std::string& FoundIn() const { return *foundIn_; }
    void SetName(std::string name) { Name = std::move(name); }
    void SetStatus(std::int16_t status) { Status = status; }
    void SetLastLine(std::int32_t lastLine) { LastLine = lastLine; }

private:
    friend class TUnitRegistry;
    /// The file being scanned when the unit was added; shared between the records of one file.
    const std::string* foundIn_ = nullptr;
};

/// Every unit record, in the order of addition, across builds. Owns its records; their
/// addresses stay valid for the registry's life.
class TUnitRegistry {
public:
    /// Appends a record and returns it.
    TUnitInfo& Add(std::string name, std::int32_t lastLine, const std::string& foundIn);
    std::size_t Count() const { return records_.size(); }
    const TUnitInfo& operator[](std::size_t index) const { return records_[index]; }
    /// Stores `foundIn` as the record's FoundIn.
    void SetFoundIn(TUnitInfo& info, const std::string& foundIn);

private:
    std::deque<TUnitInfo> records_;
    std::unordered_set<std::string> foundIn_;
};
