// The window's row counter after converting the worked example. The scripts
// of tests/data are compared by the driver in tests/golden.
#include "engine/convert_action.h"
#include "engine/in_memory_panes.h"
#include "io/model_loading.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace wrml {
namespace {

namespace fs = std::filesystem;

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
