// One model in every format the converter reads, written by our own
// generator: each form gives the same objects, triangles and colours as the
// VRML97 one. A new format joins the table.
#include "model_forms.h"
#include "scene_objects.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace wrml::scene {
namespace {

using Triangle = std::array<std::array<float, 3>, 3>;

struct Drawn {
    std::array<float, 3> colour;
    std::vector<Triangle> triangles; // each turned to start at its least corner, keeping its winding; sorted
};

std::vector<Drawn> drawn(const std::vector<test::Object>& objects) {
    std::vector<Drawn> out;
    for (const test::Object& o : objects) {
        Drawn d{o.colour, {}};
        for (const auto& t : o.triangles) {
            Triangle corners = {o.points[static_cast<std::size_t>(t[0])], o.points[static_cast<std::size_t>(t[1])],
                                o.points[static_cast<std::size_t>(t[2])]};
            std::rotate(corners.begin(), std::min_element(corners.begin(), corners.end()), corners.end());
            d.triangles.push_back(corners);
        }
        std::sort(d.triangles.begin(), d.triangles.end());
        out.push_back(std::move(d));
    }
    return out;
}

TEST(EveryFormat, OneModelGivesTheSameObjectsInEachForm) {
    const forms::Model model = forms::sampleModel();
    test::TempFolder folder;
    folder.write("model.mtl", forms::mtl(model));
    const struct {
        const char* name;
        std::string bytes;
        bool colours; // ASCII STL has none
    } cases[] = {
        {"X3D, XML encoding", forms::x3dXml(model), true},
        {"OBJ with its MTL", forms::obj(model, "model.mtl"), true},
        {"binary STL", forms::binaryStl(model), true},
        {"ASCII STL", forms::asciiStl(model), false},
        {"ASCII PLY", forms::ply(model, forms::PlyEncoding::Ascii), true},
        {"little-endian PLY", forms::ply(model, forms::PlyEncoding::BinaryLittleEndian), true},
        {"big-endian PLY", forms::ply(model, forms::PlyEncoding::BinaryBigEndian), true},
        {"OFF", forms::off(model), true},
    };
    const test::SceneRead vrml = test::readBoth(forms::vrml97(model), folder.path());
    ASSERT_EQ(vrml.objects.size(), model.size());
    EXPECT_EQ(test::joined(vrml.warnings), "");
    const std::vector<Drawn> expected = drawn(vrml.objects);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::SceneRead read;
        try {
            read = test::readBoth(c.bytes, folder.path());
        } catch (const SceneError& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        EXPECT_EQ(test::joined(read.warnings), "");
        const std::vector<Drawn> got = drawn(read.objects);
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            if (c.colours) {
                EXPECT_EQ(got[i].colour, expected[i].colour) << "object " << i;
            }
            EXPECT_EQ(got[i].triangles, expected[i].triangles) << "object " << i;
        }
        // Where the objects and colours are the same, so is the script.
        if (c.colours) {
            EXPECT_EQ(read.script, vrml.script);
        }
    }
}

} // namespace
} // namespace wrml::scene
