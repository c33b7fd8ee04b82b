// Whole conversions through the scene reader: each folder of tests/data/scene
// holds <case>.wrl (or .wrl.gz, or .x3dv) and the script expected for it, <case>.expected,
// compared byte for byte.
#include "io/model_loading.h"
#include "scene_objects.h"
#include "engine/scene_reader.h"

#include "file_bytes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace wrml::scene {
namespace {

using wrml::test_support::fileBytes;

namespace fs = std::filesystem;

std::vector<std::string> caseNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(WRML_SCENE_DATA)) {
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class SceneGolden : public ::testing::TestWithParam<std::string> {};

TEST_P(SceneGolden, ConvertsToTheExpectedScript) {
    const fs::path dir = fs::path(WRML_SCENE_DATA) / GetParam();
    fs::path input = dir / (GetParam() + ".wrl");
    if (!fs::exists(input)) input = dir / (GetParam() + ".wrl.gz");
    if (!fs::exists(input)) input = dir / (GetParam() + ".x3dv");
    ASSERT_TRUE(fs::exists(input)) << input;
    const fs::path expected = dir / (GetParam() + ".expected");
    ASSERT_TRUE(fs::exists(expected)) << expected;

    const test::SceneRead r = test::readBoth(loadModelFile(input), dir);
    EXPECT_TRUE(r.warnings.empty()) << r.warnings.front();
    EXPECT_EQ(r.script, fileBytes(expected));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SceneGolden, ::testing::ValuesIn(caseNames()),
                         [](const auto& info) { return info.param; });

} // namespace
} // namespace wrml::scene
