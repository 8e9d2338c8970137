// The build refuses a file that includes a header of a layer above its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

/// Runs the layer check on the folders under `root`; returns its exit status and output.
std::pair<int, std::string> CheckLayers(const std::string& root, std::string layers)
{
    std::replace(layers.begin(), layers.end(), '|', ';');
    const std::string command = std::string("'") + QUILLMONT_CMAKE + "' -DROOT='" + root + "' '-DLAYERS=" + layers +
                                "' -P '" + QUILLMONT_SOURCE_DIR + "/cmake/CheckLayers.cmake' 2>&1";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return {-1, output};
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    const int status = ::pclose(pipe);
    return {status, output};
}

TEST(LayersTest, AnUpwardIncludeFailsTheCheckAndTheProgramsOwnLayersPass)
{
    const auto [bad, said] = CheckLayers(std::string(QUILLMONT_TEST_DATA) + "/layers", "core:|scanner:core");
    EXPECT_NE(bad, 0);
    EXPECT_NE(said.find("core/Text.h: #include \"scanner/Tree.h\" (core may include only: core)"), std::string::npos)
        << said;
    // Includes within a layer and downwards are allowed: no file of scanner/ is named.
    EXPECT_EQ(said.find("scanner/Tree.cpp:"), std::string::npos) << said;
    EXPECT_EQ(said.find("scanner/Tree.h:"), std::string::npos) << said;

    const auto [good, output] = CheckLayers(QUILLMONT_SOURCE_DIR, QUILLMONT_LAYERS);
    EXPECT_EQ(good, 0) << output;
}

} // namespace
