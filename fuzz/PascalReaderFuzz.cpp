// Reads the input as a Pascal file. The bytes after the first 0xFF byte are the text of every
// include file whose name starts with "a"; other includes are missing.
#include "pascal/PascalReader.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

class TEvents : public IPascalEvents {
public:
    explicit TEvents(std::string_view include) : include_(include) {}
    void Unit(std::string_view name, std::string_view inPath) override { count_ += name.size() + inPath.size(); }
    void Implementation() override { ++count_; }
    void Form() override { ++count_; }
    bool LoadInclude(std::string_view name, const std::string&, std::string& path, std::string& bytes) override
    {
        if (name.empty() || name[0] != 'a')
            return false;
        path = name;
        bytes = include_;
        return true;
    }
    void Status(const std::string& message) override { count_ += message.size(); }

private:
    std::string_view include_;
    std::size_t count_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\xFF');
    const std::string_view text = input.substr(0, split);
    const std::string_view include = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
    static const TDefines defines = [] {
        TDefines d;
        TargetDefines("fpc-linux-x86_64", d);
        return d;
    }();
    TEvents events(include);
    ReadPascalUses(text, "f.pas", defines, events);
    return 0;
}
