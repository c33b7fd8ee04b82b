// Whole conversions of the files under tests/data/golden, each compared byte
// for byte with the script beside it, with the window's default options.
#include "engine/convert_action.h"
#include "engine/in_memory_panes.h"
#include "io/model_loading.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace wrml {
namespace {

namespace fs = std::filesystem;

TEST(Golden, EveryFixtureConvertsToItsExpectedScript) {
    const fs::path root = fs::path(WRML_TEST_DATA) / "golden";
    int fixtures = 0;
    for (const auto& entry : fs::directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        const fs::path model = entry.path() / (name + ".wrl");
        SCOPED_TRACE(name);
        InMemoryForm form;
        form.Memo1.setText(loadModelFile(model));
        auto panes = form.panes();
        BitBtn2Click(panes, nullptr);
        EXPECT_EQ(form.Memo3.text(), readFileBytes(entry.path() / (name + ".expected")));
        ++fixtures;
    }
    EXPECT_GE(fixtures, 2);
}

TEST(Golden, WorkedExampleRowCount) {
    InMemoryForm form;
    form.Memo1.setText(loadModelFile(fs::path(WRML_TEST_DATA) / "golden/worked_example/worked_example.wrl"));
    auto panes = form.panes();
    BitBtn2Click(panes, nullptr);
    EXPECT_EQ(form.Memo3.count(), 13);
    EXPECT_EQ(form.Label1.caption, "ROWS: 13");
    EXPECT_EQ(form.Label1.colour, LabelColour::Black);
}

} // namespace
} // namespace wrml
