// Writes a synthetic Delphi project for benchmarks: a project file, N units
// spread over K folders, and the two settings files the scanner reads from
// the project folder (sysunits.dat, path.dat). Every file uses CR LF.
//
// The uses graph:
//  - every unit but the first is named in the interface section of a lower
//    unit (its parent), so the project reaches all of them through unit 0;
//  - further interface uses point only to higher units, which keeps the
//    interface graph acyclic, unless --cycles adds a few back edges;
//  - implementation uses point anywhere, so implementation cycles abound.
// Units of folder 0 lie in the project folder; folder f > 0 is libNN, listed
// in path.dat. A small share of files is stored under another letter case
// than the name the sources use. The output depends only on the options.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Settings taken from the command line. units and folders start at 0, which main refuses, so both
// must be given. main also ensures that folders is at most units and minLines at most maxLines;
// makeUnits and unitText divide and draw ranges on that basis.
struct Options {
    std::uint32_t units = 0;
    std::uint32_t folders = 0;
    std::uint64_t seed = 1;
    // A middle value, not a limit: each unit draws its goal between half and one and a half times
    // this, so 15 gives 7 to 22. With 0 only the parent links are left in the interface sections.
    std::uint32_t interfaceFanout = 15;
    std::uint32_t implementationFanout = 10;
    // Units whose index is a multiple of this are forms, so 7 gives units 0, 7, 14 and so on; 0
    // gives no forms.
    std::uint32_t formsEvery = 7;
    /// Each unit's length in lines is drawn from [minLines, maxLines]; a unit is never
    /// shorter than its declarations and its methods' frames.
    std::uint32_t minLines = 100;
    std::uint32_t maxLines = 300;
    bool cycles = false;
    fs::path outDir;
};

// splitmix64: small, fast and the same on every platform.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next()
    {
        // The state advances by a fixed step and may wrap round, which is well defined for
        // unsigned numbers; the lines below only scramble a copy of it.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A number in [0, n); n must be above 0.
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(next() % n); }
    // Both ends are included: between(1, 4) is 1 + below(4). lo must not exceed hi, or the
    // unsigned difference wraps.
    std::uint32_t between(std::uint32_t lo, std::uint32_t hi) { return lo + below(hi - lo + 1); }
    // chance(20) holds for the draws 0 to 19. It uses up one number whatever the answer, so adding
    // or removing a call shifts all later draws of the same generator.
    bool chance(std::uint32_t percent) { return below(100) < percent; }
    // The list must not be empty, because below(0) would divide by zero. The result refers into
    // the list itself.
    template <class T> const T& pick(const std::vector<T>& v) { return v[below(static_cast<std::uint32_t>(v.size()))]; }

private:
    std::uint64_t state_;
};

// A generator of its own for each purpose and unit, so that one unit's text
// does not depend on the order in which units are written.
Random streamFor(std::uint64_t seed, std::uint64_t purpose, std::uint64_t index)
{
    // The purpose fills the top byte and the index the low bits, so two purposes never share a
    // starting value for the same seed and index.
    Random r(seed * 0x2545F4914F6CDD1Dull ^ (purpose << 56) ^ index);
    // One number is thrown away before the generator is handed out; dropping this step would
    // change the output for every seed.
    r.next();
    return r;
}

// These values go into the starting state of each generator, so renumbering them changes what a
// given seed produces.
enum Purpose : std::uint64_t { kNames = 1, kGraph, kText, kCycles };

// Entries are picked by position: adding, removing or moving one changes the names generated from
// a given seed. Repeated picks do no harm, since makeUnits appends the unit's index.
const std::vector<std::string_view> kTopics = {
    "Customer", "Invoice", "Order", "Stock", "Report", "Ledger", "Payment", "Supplier",
    "Product", "Warehouse", "Shipping", "Account", "Audit", "Budget", "Contract", "Employee",
    "Payroll", "Schedule", "Tax", "Currency", "Config", "Logger", "Network", "Database",
    "Query", "Cache", "Session", "Security", "Export", "Import", "Printing", "Chart",
    "Grid", "Editor", "Wizard", "Settings", "Backup", "Mail", "Archive", "Template",
    "DataAccess", "Pricing", "Discount", "Routing", "Vehicle", "Calendar", "Document", "Barcode"};
// The empty entry yields names made of a topic and a number alone, such as Invoice12.
const std::vector<std::string_view> kPlainKinds = {
    "Utils", "Data", "Types", "Consts", "Model", "Service", "Helper", "Rules", "Store", "Engine", ""};
const std::vector<std::string_view> kFormKinds = {"Frm", "Dlg", "View", "Edit", "Browser"};

// System units, as sysunits.dat lists them.
const std::vector<std::string_view> kSystemUnits = {
    "SysUtils", "Classes", "Windows", "Messages", "Variants", "Graphics", "Controls", "Forms",
    "Dialogs", "StdCtrls", "ExtCtrls", "ComCtrls", "Math", "DB", "StrUtils"};
const std::vector<std::string_view> kFormSystemUnits = {
    "Windows", "Messages", "SysUtils", "Variants", "Classes", "Graphics", "Controls", "Forms",
    "Dialogs", "StdCtrls", "ExtCtrls"};
const std::vector<std::string_view> kExtraSystemUnits = {"Math", "DB", "StrUtils", "ComCtrls", "Windows"};

// A unit is known by its index in the vector, and both uses lists hold such indices. No unit lists
// itself, and none appears in both lists of the same unit.
struct Unit {
    std::string name;     // as the sources name it
    std::string fileName; // as stored on disk, with extension
    std::uint32_t folder = 0;
    bool form = false;
    std::vector<std::uint32_t> interfaceUses;
    std::vector<std::uint32_t> implementationUses;
};

// Pads the number to the width of the highest folder number, but at least two digits: folder 7 is
// lib07 among 8 folders and lib007 among 120. Every caller must pass the same total, or path.dat,
// the directories and the unit headers would disagree.
std::string folderName(std::uint32_t folder, std::uint32_t folders)
{
    std::string digits = std::to_string(folder);
    const std::size_t width = std::max<std::size_t>(2, std::to_string(folders - 1).size());
    return "lib" + std::string(width - std::min(width, digits.size()), '0') + digits;
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// A linear search, as the lists are not sorted while they are being filled.
bool contains(const std::vector<std::uint32_t>& v, std::uint32_t x)
{
    return std::find(v.begin(), v.end(), x) != v.end();
}

// Works in passes over all units: names and folders first, then one parent for each unit, then the
// further uses, and last the optional back edges. The parent pass must be complete before the
// further uses are drawn, because the links it made count towards the goal.
std::vector<Unit> makeUnits(const Options& o)
{
    const std::uint32_t n = o.units;
    std::vector<Unit> units(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        Unit& u = units[i];
        Random r = streamFor(o.seed, kNames, i);
        u.form = o.formsEvery > 0 && i % o.formsEvery == 0;
        // The index at the end keeps names distinct even when letter case is ignored, as the
        // topics and kinds contain letters only.
        u.name = std::string(r.pick(kTopics)) + std::string(u.form ? r.pick(kFormKinds) : r.pick(kPlainKinds)) +
                 std::to_string(i);
        // Spreads the units in consecutive blocks: with 100 units and 4 folders, units 0 to 24 get
        // folder 0 and 25 to 49 folder 1. The product is taken in 64 bits because 32 could
        // overflow. projectText relies on the blocks being consecutive.
        u.folder = static_cast<std::uint32_t>(std::uint64_t(i) * o.folders / n);
        // About one file in twenty-five is stored under another letter case.
        switch (r.below(100)) {
        case 0: case 1: u.fileName = lower(u.name) + ".pas"; break;
        case 2: u.fileName = upper(u.name) + ".PAS"; break;
        case 3: u.fileName = u.name + ".PAS"; break;
        default: u.fileName = u.name + ".pas"; break;
        }
    }

    // Each unit is named by a parent below it: often a near one, sometimes any.
    for (std::uint32_t i = 1; i < n; ++i) {
        Random r = streamFor(o.seed, kGraph, i);
        // The parent is always below i: for unit 100 the near choice gives 36 to 99, and for unit
        // 1 both choices give 0. Following parents therefore always ends at unit 0.
        const std::uint32_t parent = r.chance(50) ? i - 1 - r.below(std::min<std::uint32_t>(i, 64)) : r.below(i);
        units[parent].interfaceUses.push_back(i);
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        Unit& u = units[i];
        // The offset n keeps these generators apart from those of the parent pass, which used the
        // indices below n for the same purpose.
        Random r = streamFor(o.seed, kGraph, std::uint64_t(n) + i);
        // The number of units with a higher index. It is 0 for the last unit, which must then skip
        // the draws below, since below(0) is not allowed.
        const std::uint32_t above = n - 1 - i;
        if (above > 0 && o.interfaceFanout > 0) {
            // Children given by the parent pass are already in the list and count towards this
            // goal; a unit with more children than the goal keeps them all and draws nothing.
            const std::uint32_t want = std::min(above, r.between(o.interfaceFanout / 2, o.interfaceFanout * 3 / 2));
            // Draws that hit a unit already listed add nothing, so the tries are limited. Near the
            // end of the project, where few higher units remain, a unit may stay below its goal.
            for (std::uint32_t tries = 0; u.interfaceUses.size() < want && tries < 4 * want; ++tries) {
                // Six draws in ten fall within the next 200 units, the others anywhere above. The
                // result is at least i + 1, which keeps the interface graph free of cycles.
                const std::uint32_t t = r.chance(60) ? i + 1 + r.below(std::min<std::uint32_t>(above, 200))
                                                     : i + 1 + r.below(above);
                if (!contains(u.interfaceUses, t)) u.interfaceUses.push_back(t);
            }
        }
        // A lone unit could only draw itself, so it is left without implementation uses.
        if (n > 1 && o.implementationFanout > 0) {
            const std::uint32_t want =
                r.between(o.implementationFanout / 2, o.implementationFanout * 3 / 2);
            for (std::uint32_t tries = 0; u.implementationUses.size() < want && tries < 4 * want; ++tries) {
                std::uint32_t t;
                if (r.chance(50)) {
                    // Up to 300 units to either side, in signed 64-bit arithmetic because the
                    // result may fall below 0: unit 10 can reach -290, which the clamp turns into
                    // 0.
                    const std::int64_t near = std::int64_t(i) + std::int64_t(r.below(601)) - 300;
                    t = static_cast<std::uint32_t>(std::clamp<std::int64_t>(near, 0, n - 1));
                } else {
                    t = r.below(n);
                }
                // A name may stand only once in a unit's two uses clauses taken together, so units
                // of the interface list are passed over as well.
                if (t != i && !contains(u.interfaceUses, t) && !contains(u.implementationUses, t))
                    u.implementationUses.push_back(t);
            }
        }
        // Mixes children and later draws into index order. Back edges added afterwards stay at the
        // end, and implementation uses keep the order in which they were drawn.
        std::sort(u.interfaceUses.begin(), u.interfaceUses.end());
    }

    // A few interface cycles: a unit names back one of its interface ancestors.
    if (o.cycles && n > 1) {
        // After the loops each entry but the first holds a lower unit that names this one in its
        // interface. The 0 is both the starting value and the index of unit 0, where every climb
        // ends.
        std::vector<std::uint32_t> parentOf(n, 0);
        for (std::uint32_t i = 0; i < n; ++i)
            for (std::uint32_t c : units[i].interfaceUses)
                if (c > i && parentOf[c] == 0) parentOf[c] = i; // the lowest user is an ancestor
        Random r = streamFor(o.seed, kCycles, 0);
        // One attempt per 2000 units, but at least 1 and at most 20: 10,000 units give 5. An
        // attempt that draws an existing link adds nothing.
        const std::uint32_t count = std::clamp<std::uint32_t>(n / 2000, 1, 20);
        for (std::uint32_t k = 0; k < count; ++k) {
            // Unit 0 has no parent, so the draw starts at 1.
            const std::uint32_t j = 1 + r.below(n - 1);
            std::uint32_t ancestor = parentOf[j];
            // Climbs up to two more steps above the parent, so the chain closed by the back edge
            // has two to four units.
            for (std::uint32_t up = r.below(3); up > 0 && ancestor > 0; --up) ancestor = parentOf[ancestor];
            if (!contains(units[j].interfaceUses, ancestor)) {
                units[j].interfaceUses.push_back(ancestor);
                // The ancestor moves to the interface clause, so it must leave the implementation
                // clause to be named only once.
                std::erase(units[j].implementationUses, ancestor);
            }
        }
    }
    return units;
}

// Text of one file, with CR LF line ends.
class Text {
public:
    Text& operator<<(std::string_view s) { buf_.append(s); return *this; }
    Text& operator<<(std::uint64_t v)
    {
        // The largest 64-bit number has 20 digits, so the conversion always fits and its error
        // code can be ignored.
        char tmp[24];
        auto [end, ec] = std::to_chars(tmp, tmp + sizeof tmp, v);
        (void)ec;
        buf_.append(tmp, end);
        return *this;
    }
    // The only place where lines are counted. A line end put into the text in another way would be
    // missed by unitText, which plans a unit's length from this count.
    Text& eol() { buf_.append("\r\n"); ++lines_; return *this; }
    Text& line(std::string_view s) { buf_.append(s); return eol(); }
    std::size_t lines() const { return lines_; }
    const std::string& str() const { return buf_; }

private:
    std::string buf_;
    std::size_t lines_ = 0;
};

// A uses clause: the keyword alone or with the first names, then one to four
// names a line, a comma at every line end but the last, which has the semicolon.
void writeUses(Text& t, Random& r, const std::vector<std::string_view>& names)
{
    // The list must not be empty, or no semicolon would be written. The callers see to that:
    // systemUnitsFor returns at least two names, and the implementation clause is skipped when
    // there is nothing to name.
    std::size_t i = 0;
    if (r.chance(20)) {
        t << "uses ";
    } else {
        t.line("uses");
        t << "  ";
    }
    while (i < names.size()) {
        // The draw is cut to the names left: with five names and draws of 4 and 3, the second line
        // holds one.
        const std::size_t take = std::min<std::size_t>(names.size() - i, r.between(1, 4));
        for (std::size_t k = 0; k < take; ++k, ++i) {
            t << names[i] << (i + 1 == names.size() ? ";" : ",");
            if (k + 1 < take) t << " ";
        }
        t.eol();
        if (i < names.size()) t << "  ";
    }
}

std::vector<std::string_view> systemUnitsFor(const Unit& u, Random& r)
{
    std::vector<std::string_view> names;
    if (u.form) {
        names = kFormSystemUnits;
    } else {
        names = {"SysUtils", "Classes"};
        if (r.chance(30)) names.insert(names.begin(), "Windows");
    }
    if (r.chance(40)) {
        const std::string_view extra = r.pick(kExtraSystemUnits);
        // Some extras may already be listed, such as Windows for a form, and must not be named
        // twice.
        if (std::find(names.begin(), names.end(), extra) == names.end()) names.push_back(extra);
    }
    return names;
}

const std::vector<std::string_view> kFieldTypes = {"Integer", "string", "Double", "Boolean", "TDateTime", "Int64", "Currency"};
const std::vector<std::string_view> kFieldNames = {
    "Id", "Code", "Name", "Amount", "Count", "Created", "Changed", "Active", "Total", "Limit",
    "Owner", "Status", "Level", "Rate", "Weight", "Comment"};
const std::vector<std::string_view> kControls = {"TButton", "TEdit", "TLabel", "TPanel", "TComboBox", "TCheckBox", "TMemo"};

// Builds the source of one unit from its own generator and the finished graph. It only reads the
// units, so main can call it from several threads. The order of the random draws is part of the
// output: moving one changes the text that follows.
std::string unitText(const Options& o, const std::vector<Unit>& units, std::uint32_t index)
{
    const Unit& u = units[index];
    Random r = streamFor(o.seed, kText, index);
    // projectText spells a form's class the same way when it creates the forms, so the two must
    // change together.
    const std::string cls = "T" + u.name + (u.form ? "Form" : "");
    Text t;
    // A goal, not a limit: declarations and method frames are written in full even if they exceed
    // it, and the last block of a body may run a few lines over.
    const std::uint32_t target = r.between(o.minLines, o.maxLines);

    t << "unit " << u.name << ";"; t.eol();
    t.eol();
    t << "{ " << u.name << " - generated unit " << std::uint64_t(index) << " of " << std::uint64_t(o.units)
      << (u.folder == 0 ? std::string() : ", " + folderName(u.folder, o.folders)) << " }";
    t.eol();
    t.eol();
    t.line("interface");
    t.eol();

    // The views point into the literals and the units' own names, which outlive this call.
    std::vector<std::string_view> names = systemUnitsFor(u, r);
    for (std::uint32_t c : u.interfaceUses) names.push_back(units[c].name);
    writeUses(t, r, names);
    t.eol();

    // Declarations.
    const std::uint32_t fieldCount = r.between(3, 8);
    std::vector<std::uint32_t> fields;
    for (std::uint32_t k = 0; k < fieldCount; ++k) fields.push_back(r.below(static_cast<std::uint32_t>(kFieldNames.size())));
    t.line("const");
    t << "  " << u.name << "Version = " << std::uint64_t(r.between(1, 40)) << ";"; t.eol();
    t << "  " << u.name << "Caption = '" << u.name << "';"; t.eol();
    t.eol();
    t.line("type");
    t << "  T" << u.name << "Kind = (" << "k" << u.name << "None, k" << u.name << "Draft, k" << u.name << "Final);";
    t.eol();
    t.eol();
    t << "  T" << u.name << "Record = record"; t.eol();
    for (std::uint32_t k = 0; k < fieldCount; ++k) {
        // The same field name may be drawn twice; the position added here keeps the members
        // distinct, as in Id0 and Id1.
        t << "    " << kFieldNames[fields[k]] << std::uint64_t(k) << ": " << r.pick(kFieldTypes) << ";";
        t.eol();
    }
    t.line("  end;");
    t.eol();

    const std::uint32_t methods = r.between(3, 12);
    t << "  " << cls << " = class(" << (u.form ? "TForm" : (r.chance(50) ? "TObject" : "TPersistent")) << ")";
    t.eol();
    if (u.form) {
        for (std::uint32_t k = 0, m = r.between(2, 8); k < m; ++k) {
            const std::string_view control = r.pick(kControls);
            // Drops the leading T of the type and adds a number, so TButton becomes Button1.
            t << "    " << control.substr(1) << std::uint64_t(k + 1) << ": " << control << ";";
            t.eol();
        }
    }
    t.line("  private");
    t << "    FData: T" << u.name << "Record;"; t.eol();
    t << "    FKind: T" << u.name << "Kind;"; t.eol();
    t.line("    FItems: TList;");
    t.line("  public");
    if (!u.form) {
        t.line("    constructor Create;");
        t.line("    destructor Destroy; override;");
    }
    for (std::uint32_t m = 0; m < methods; ++m) {
        // Even methods are procedures and odd ones functions. The bodies further down choose by
        // the same test and must keep matching these declarations.
        if (m % 2 == 0) t << "    procedure Process" << std::uint64_t(m) << "(const AValue: Integer);";
        else t << "    function Compute" << std::uint64_t(m) << "(A, B: Integer): Integer;";
        t.eol();
    }
    t.line("  end;");
    t.eol();
    if (u.form) {
        t.line("var");
        t << "  " << u.name << "Form: " << cls << ";"; t.eol();
        t.eol();
    }

    t.line("implementation");
    t.eol();
    if (!u.implementationUses.empty()) {
        std::vector<std::string_view> impl;
        for (std::uint32_t c : u.implementationUses) impl.push_back(units[c].name);
        writeUses(t, r, impl);
        t.eol();
    }
    if (u.form) {
        t.line("{$R *.dfm}");
        t.eol();
    } else {
        t << "constructor " << cls << ".Create;"; t.eol();
        t.line("begin");
        t.line("  inherited Create;");
        t.line("  FItems := TList.Create;");
        t << "  FKind := k" << u.name << "None;"; t.eol();
        t.line("end;");
        t.eol();
        t << "destructor " << cls << ".Destroy;"; t.eol();
        t.line("begin");
        t.line("  FItems.Free;");
        t.line("  inherited Destroy;");
        t.line("end;");
        t.eol();
    }

    // Method bodies, lengthened until the unit reaches its target size.
    // Each method takes 9 lines besides its body; the bodies share what is
    // left of the target evenly.
    const std::uint32_t reserve = 2;
    for (std::uint32_t m = 0; m < methods; ++m) {
        // The lines still owed to this method and those after it, without their bodies.
        const std::uint32_t frame = 9 * (methods - m) + reserve;
        // The comparison comes first because the unsigned subtraction would wrap. With a target of
        // 200, 80 lines written and 4 methods left, the frame is 38 and the body gets 82 / 4 = 20
        // lines. As each method counts afresh, an overrun in one body shortens the next ones.
        const std::uint32_t bodyLines =
            target > t.lines() + frame ? static_cast<std::uint32_t>(target - t.lines() - frame) / (methods - m) : 0;
        // Wraps round when there are more methods than fields, and together with fieldNo gives
        // exactly the name declared in the record.
        const std::string_view field = kFieldNames[fields[m % fieldCount]];
        const std::uint64_t fieldNo = m % fieldCount;
        if (m % 2 == 0) {
            t << "procedure " << cls << ".Process" << std::uint64_t(m) << "(const AValue: Integer);"; t.eol();
        } else {
            t << "function " << cls << ".Compute" << std::uint64_t(m) << "(A, B: Integer): Integer;"; t.eol();
        }
        t.line("var");
        t.line("  I: Integer;");
        t.line("  S: string;");
        t.line("begin");
        t.line(m % 2 == 0 ? "  S := '';" : "  Result := A;");
        std::uint32_t written = 0;
        // Whole blocks of 3, 5 or 6 lines are added until the goal is met. Each case must add to
        // written the number of lines it emits, or the body misses its planned length.
        while (written < bodyLines) {
            switch (r.below(4)) {
            case 0:
                t << "  for I := 0 to FItems.Count - 1 do"; t.eol();
                t.line("  begin");
                t << "    if Integer(FItems[I]) > " << std::uint64_t(r.below(1000)) << " then"; t.eol();
                t << "      S := S + IntToStr(Integer(FItems[I])) + ',';"; t.eol();
                t.line("  end;");
                written += 5;
                break;
            case 1:
                t << "  case FKind of"; t.eol();
                t << "    k" << u.name << "None: FItems.Clear;"; t.eol();
                t << "    k" << u.name << "Draft: FKind := k" << u.name << "Final;"; t.eol();
                t.line("  else");
                t.line("    FKind := FKind;");
                t.line("  end;");
                written += 6;
                break;
            case 2:
                t.line("  try");
                t << "    FItems.Add(Pointer(" << std::uint64_t(r.below(5000)) << "));"; t.eol();
                t.line("  finally");
                t << "    FData." << field << fieldNo << " := FData." << field << fieldNo << ";"; t.eol();
                t.line("  end;");
                written += 5;
                break;
            default:
                t << "  { step " << std::uint64_t(written) << ": keep the " << lower(std::string(field))
                  << " in step with the caption }";
                t.eol();
                t << "  if Length(" << u.name << "Caption) > " << std::uint64_t(r.below(40)) << " then"; t.eol();
                t << "    S := S + " << u.name << "Caption;"; t.eol();
                written += 3;
                break;
            }
        }
        if (m % 2 == 0) t.line("  if S = '' then S := IntToStr(AValue);");
        else t.line("  Result := Result + B;");
        t.line("end;");
        t.eol();
    }
    t.line("end.");
    return t.str();
}

std::string projectText(const std::vector<Unit>& units)
{
    Text t;
    t.line("program Project;");
    t.eol();
    t.line("uses");
    // Entries are collected first because only the last one takes the semicolon, and which one
    // that is depends on the units.
    std::vector<std::string> lines;
    lines.push_back("  Forms");
    // Plain names: the first unit of each search folder, up to a dozen folders.
    for (std::uint32_t i = 0, last = 0, shown = 0; i < units.size() && shown < 12; ++i) {
        // Units of a folder have consecutive indices, so a change of folder marks the first unit
        // of the next one. Folder 0 is left to the loop below.
        if (units[i].folder != 0 && units[i].folder != last) {
            last = units[i].folder;
            lines.push_back("  " + units[i].name);
            ++shown;
        }
    }
    // Units of the project folder, named with their files, up to four dozen.
    std::vector<std::uint32_t> forms;
    // Folder 0 is the leading block, so the loop can stop at the first unit outside it. Unit 0 is
    // always listed here, and through it the project reaches all the others.
    for (std::uint32_t i = 0; i < units.size() && units[i].folder == 0 && i < 48; ++i) {
        std::string l = "  " + units[i].name + " in '" + units[i].name + ".pas'";
        if (units[i].form) {
            l += " {" + units[i].name + "Form}";
            // Remembered so that forms are created below only for units named in the uses clause.
            forms.push_back(i);
        }
        lines.push_back(l);
    }
    for (std::size_t k = 0; k < lines.size(); ++k) {
        t << lines[k] << (k + 1 == lines.size() ? ";" : ",");
        t.eol();
    }
    t.eol();
    t.line("{$R *.res}");
    t.eol();
    t.line("begin");
    t.line("  Application.Initialize;");
    t.line("  Application.Title := 'Project';");
    for (std::uint32_t i : forms) {
        t << "  Application.CreateForm(T" << units[i].name << "Form, " << units[i].name << "Form);";
        t.eol();
    }
    t.line("  Application.Run;");
    t.line("end.");
    return t.str();
}

bool writeFile(const fs::path& path, const std::string& text)
{
    // Binary mode writes the CR LF pairs exactly as Text built them.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose comes first in the condition so that the file is closed even after a short write. Its
    // result counts too, because buffered data may fail to reach the disk only then.
    return std::fclose(f) == 0 && ok;
}

bool parseNumber(std::string_view s, std::uint64_t& out)
{
    // The whole argument must be a number in range: an empty text, a minus sign, trailing letters
    // as in 12x or an overflow are refused.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

int usage()
{
    std::cerr << "usage: GenerateProject --units N --folders K [--seed S] [--interface-fanout 15]\n"
                 "                       [--implementation-fanout 10] [--forms-every 7]\n"
                 "                       [--min-lines 100] [--max-lines 300] [--cycles] OUTDIR\n";
    // The exit status for a wrong command line; failures to create or write files give 1.
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // The only option without a value, so it is handled before the code that takes the next
        // argument as a number.
        if (a == "--cycles") { o.cycles = true; continue; }
        if (a.starts_with("--")) {
            std::uint64_t v = 0;
            if (i + 1 >= argc || !parseNumber(argv[i + 1], v)) return usage();
            ++i;
            if (a == "--units") o.units = static_cast<std::uint32_t>(v);
            else if (a == "--folders") o.folders = static_cast<std::uint32_t>(v);
            else if (a == "--seed") o.seed = v;
            else if (a == "--interface-fanout") o.interfaceFanout = static_cast<std::uint32_t>(v);
            else if (a == "--implementation-fanout") o.implementationFanout = static_cast<std::uint32_t>(v);
            else if (a == "--forms-every") o.formsEvery = static_cast<std::uint32_t>(v);
            else if (a == "--min-lines") o.minLines = static_cast<std::uint32_t>(v);
            else if (a == "--max-lines") o.maxLines = static_cast<std::uint32_t>(v);
            else return usage();
            continue;
        }
        if (!o.outDir.empty()) return usage();
        o.outDir = a;
    }
    if (o.outDir.empty() || o.units == 0 || o.folders == 0 || o.units > 10'000'000 || o.minLines > o.maxLines ||
        o.maxLines > 1'000'000)
        return usage();
    // With more folders than units some folders would stay empty; capped, each folder gets at
    // least one unit.
    o.folders = std::min(o.folders, o.units);

    const std::vector<Unit> units = makeUnits(o);

    std::error_code ec;
    fs::create_directories(o.outDir, ec);
    // Indexed by folder number, with the output folder itself as entry 0, so a unit's folder
    // selects its directory directly.
    std::vector<fs::path> dirs{o.outDir};
    for (std::uint32_t f = 1; f < o.folders; ++f) {
        dirs.push_back(o.outDir / folderName(f, o.folders));
        fs::create_directories(dirs.back(), ec);
    }
    if (ec) {
        std::cerr << "GenerateProject: cannot create " << o.outDir << ": " << ec.message() << "\n";
        return 1;
    }

    Text sys;
    for (std::string_view s : kSystemUnits) sys.line(s);
    Text paths;
    // Folder 0 is the project folder and is not listed; with a single folder path.dat is empty.
    for (std::uint32_t f = 1; f < o.folders; ++f) paths.line(folderName(f, o.folders));
    bool ok = writeFile(o.outDir / "sysunits.dat", sys.str()) && writeFile(o.outDir / "path.dat", paths.str()) &&
              writeFile(o.outDir / "Project.dpr", projectText(units));

    // Units are independent of each other once the graph exists: write them
    // from a few threads, each taking every n-th unit.
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    // One char per worker rather than bool: a vector of bool packs its flags into shared words,
    // which threads must not write at the same time.
    std::vector<char> failed(workers, 0);
    {
        // The threads are joined when the pool goes out of scope, so the flags may be read only
        // after this block.
        std::vector<std::jthread> pool;
        for (unsigned w = 0; w < workers; ++w) {
            // w is captured by value because the loop goes on changing it while the thread runs.
            // With 8 workers, worker 1 writes units 1, 9, 17 and so on, so no two threads write
            // the same unit.
            pool.emplace_back([&, w] {
                for (std::uint32_t i = w; i < o.units; i += workers)
                    if (!writeFile(dirs[units[i].folder] / units[i].fileName, unitText(o, units, i))) failed[w] = 1;
            });
        }
    }
    ok = ok && std::none_of(failed.begin(), failed.end(), [](char f) { return f != 0; });
    if (!ok) {
        std::cerr << "GenerateProject: cannot write every file under " << o.outDir << "\n";
        return 1;
    }
    return 0;
}
