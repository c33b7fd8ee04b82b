// The one list of formats and reader choices that the command, the window,
// Inline loading and the golden tests take theirs from.
#include "engine/format_registry.h"
#include "formats/line_layout/filtering_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

namespace wrml {
namespace {

// The exporter's layout: keywords and numbers on lines of their own.
const std::string kLineLayout = "#VRML V2.0 utf8\r\nShape {\r\n  geometry IndexedFaceSet {\r\n"
                                "    coord Coordinate {\r\n      point [\r\n        0 0 0, \r\n        1 0 0, \r\n"
                                "        0 1 0\r\n      ]\r\n    }\r\n    coordIndex [\r\n      0, 1, 2, -1\r\n"
                                "    ]\r\n  }\r\n}\r\n";

TEST(FormatRegistry, SceneFormatIsChosenByTheHeader) {
    const struct {
        const char* text;
        const char* format;
    } cases[] = {
        {"#VRML V1.0 ascii\nCube { }", "vrml1"},
        {"#VRML V2.0 utf8\nShape { }", "vrml97"},
        {"#X3D V3.0 utf8\nShape { }", "vrml97"},
        // No header: the VRML97 reader says what is wrong with it.
        {"Shape { }", "vrml97"},
        {"", "vrml97"},
        {"#VRML V1.0 ascii", "vrml1"},
        {"<?xml version=\"1.0\"?>\n<X3D><Scene/></X3D>", "x3d"},
        {"\n  <X3D profile=\"Interchange\"><Scene/></X3D>", "x3d"},
        {"<!DOCTYPE X3D PUBLIC \"ISO//Web3D//DTD X3D 3.3//EN\" \"x3d-3.3.dtd\">\n<X3D/>", "x3d"},
        // Another XML format is the XML reader's to refuse, by its root.
        {"<?xml version=\"1.0\"?><COLLADA/>", "x3d"},
        {"<html><body>#VRML V2.0</body></html>", "vrml97"},
        // OFF by its keyword, after comments and blank lines too, with any prefixes.
        {"OFF\n3 1 0\n", "off"},
        {"# made by hand\r\n\r\n  COFF 3 1 0\n", "off"},
        {"STCNOFF\n", "off"},
        {"\xEF\xBB\xBFOFF\n", "off"},
        {"OFFSET 3\n", "vrml97"},
        {"# OFF\nShape { }", "vrml97"},
        // PLY by its first line alone, with any line break.
        {"ply\nformat ascii 1.0\n", "ply"},
        {"ply\r\nformat binary_little_endian 1.0\r\n", "ply"},
        {"ply\rformat ascii 1.0\r", "ply"},
        {"\xEF\xBB\xBFply\n", "ply"},
        {"ply format ascii 1.0\n", "vrml97"},
        {"plyx\n", "vrml97"},
        // OBJ, which has no header, by its first statement; VRML's header is a comment to OBJ.
        {"# Blender 3.4\nmtllib box.mtl\no Cube\nv 1 1 1\n", "obj"},
        {"v 0 0 0\n", "obj"},
        {"#VRML V2.0 utf8\nv 0 0 0\n", "vrml97"},
        {"#VRML V1.0 ascii\n\ng Separator { }\n", "vrml1"},
        {"# OBJ\nShape { }", "vrml97"},
        // An ASCII STL by its first word; a binary one by its size (in the STL tests).
        {"solid part\n  facet normal 0 0 1\n", "stl"},
        {"\xEF\xBB\xBF\r\nSOLID\n", "stl"},
        {"solidity\n", "vrml97"},
    };
    for (const auto& c : cases) EXPECT_EQ(sceneFormatFor(c.text).name, c.format) << c.text;
}

TEST(FormatRegistry, NamingNoReaderTakesTheLineLayoutForVrmlAndAModelsOwnReaderElse) {
    const struct {
        const char* text;
        Reader reader;
    } cases[] = {
        {"OFF\n3 1 0\n", Reader::Scene},
        {"# comment\nCOFF\n", Reader::Scene},
        {"ply\nformat ascii 1.0\n", Reader::Scene},
        {"# comment\no box\nv 0 0 0\n", Reader::Scene},
        {"solid part\nfacet normal 0 0 1\n", Reader::Scene},
        {"#VRML V2.0 utf8\nShape { }", Reader::LineLayout},
        {"#VRML V1.0 ascii\nCube { }", Reader::LineLayout},
        {"#X3D V3.3 utf8\n", Reader::LineLayout},
        {"<?xml version=\"1.0\"?>\n<X3D/>", Reader::LineLayout},
        {"   appearance Appearance { material Material { diffuseColor 1 0 0 } }", Reader::LineLayout},
        {"", Reader::LineLayout},
    };
    for (const auto& c : cases) EXPECT_EQ(defaultReaderFor(c.text), c.reader) << c.text;
}

TEST(FormatRegistry, AFileWhoseContentNamesNoFormatIsReadByItsEnding) {
    const struct {
        const char* text;
        const char* fileName;
        const char* format;
        Reader reader;
    } cases[] = {
        // OFF's keyword may be missing in files of other tools; the ending still names it.
        {"3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", "part.off", "off", Reader::Scene},
        {"3 1 0\n", "PART.OFF.GZ", "off", Reader::Scene},
        // The content wins over the ending.
        {"#VRML V2.0 utf8\n", "mislabelled.off", "vrml97", Reader::LineLayout},
        {"OFF\n3 1 0\n", "mislabelled.wrl", "off", Reader::Scene},
        // VRML's own endings keep the line layout.
        {"   point [\n", "layout.wrl", "vrml97", Reader::LineLayout},
        {"Shape { }", "scene.x3dv", "vrml97", Reader::LineLayout},
        {"", "", "vrml97", Reader::LineLayout},
        {"", "notes.txt", "vrml97", Reader::LineLayout},
        {"", ".off.txt", "vrml97", Reader::LineLayout},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sceneFormatFor(c.text, c.fileName).name, c.format) << c.fileName;
        EXPECT_EQ(defaultReaderFor(c.text, c.fileName), c.reader) << c.fileName;
    }
    EXPECT_EQ(objectFormatByEnding("a.b.OFF"), &sceneFormatFor("OFF\n"));
    EXPECT_EQ(objectFormatByEnding("off"), nullptr);
    // No text format is read as bytes, whatever its ending.
    EXPECT_EQ(bytesFormatFor("OFF\n3 1 0\n", "part.off"), nullptr);
    EXPECT_EQ(bytesFormatFor(std::string_view("\0\0\0", 3), "part.wrl"), nullptr);
}

TEST(FormatRegistry, ObjectFormatsAreTheRegisteredOnesThatMakeObjects) {
    const auto all = registeredFormats();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front()->name, "lines");
    EXPECT_EQ(all.front()->readObjects, nullptr);
    std::vector<const Format*> withObjects;
    for (const Format* f : all)
        if (f->readObjects || f->readBytes) withObjects.push_back(f);
    const auto objects = objectFormats();
    EXPECT_EQ(std::vector<const Format*>(objects.begin(), objects.end()), withObjects);
    std::set<std::string_view> names;
    for (const Format* f : all) EXPECT_TRUE(names.insert(f->name).second) << f->name << " twice";
}

TEST(FormatRegistry, EveryReaderChoiceIsFoundByItsName) {
    std::set<Reader> offered;
    for (const ReaderChoice& c : readerChoices()) {
        EXPECT_EQ(readerNamed(c.name), c.reader) << c.name;
        EXPECT_TRUE(offered.insert(c.reader).second) << c.name << " offers a reader twice";
        EXPECT_FALSE(c.help.empty()) << c.name;
        EXPECT_FALSE(c.caption.empty()) << c.name;
    }
    // What the command's --reader takes.
    EXPECT_EQ(readerNamed("lines"), Reader::LineLayout);
    EXPECT_EQ(readerNamed("model"), Reader::Scene);
    // Its older name, which scripts use.
    EXPECT_EQ(readerNamed("scene"), Reader::Scene);
    EXPECT_EQ(readerNamed("auto"), Reader::Auto);
    for (const char* unknown : {"", "Auto", "vrml", "vrml97", "line"}) EXPECT_EQ(readerNamed(unknown), std::nullopt) << unknown;
}

TEST(FormatRegistry, AutoReadsByTheLineLayoutWhereItsFilterFindsFaces) {
    const struct {
        const char* name;
        std::string text;
        Reader reader;
    } cases[] = {
        {"the exporter's layout", kLineLayout, Reader::LineLayout},
        {"the same with LF only", "#VRML V2.0 utf8\n  point [\n 0 0 0,\n 1 0 0,\n 0 1 0\n ]\n coordIndex [\n 0, 1, 2, -1\n ]\n",
         Reader::LineLayout},
        // A number the filter refuses is still one of its fields.
        {"a face it refuses", " point [\r\n 1 2 3\r\n coordIndex [\r\n 0, x\r\n", Reader::LineLayout},
        {"points but no faces", " point [\r\n 1 2 3\r\n", Reader::Scene},
        {"a scene of primitives", "#VRML V2.0 utf8\nShape { geometry Box { size 2 2 2 } }\n", Reader::Scene},
        {"a VRML 1.0 cube", "#VRML V1.0 ascii\nSeparator { Cube { } }\n", Reader::Scene},
        {"no text", "", Reader::Scene},
        // X3D's XML encoding written with the layout's line breaks inside its attributes.
        {"X3D in XML", "<?xml version=\"1.0\"?>\n<X3D><Scene><Shape><IndexedFaceSet coordIndex=\"\n 0, 1, 2, -1\n\">\n"
                       "<Coordinate point=\"\n 0 0 0,\n 1 0 0,\n 0 1 0\n\"/></IndexedFaceSet></Shape></Scene></X3D>\n",
         Reader::Scene},
    };
    for (const auto& c : cases) {
        // The sample's run leaves the window's group number where it was.
        GR = 42;
        EXPECT_EQ(detectReader(c.text), c.reader) << c.name;
        EXPECT_EQ(GR, 42) << c.name;
    }
}

TEST(FormatRegistry, ModelExtensionsAreEachFormatsOnceInLowerCase) {
    const std::vector<std::string_view> all = modelExtensions();
    std::set<std::string_view> seen;
    for (std::string_view e : all) {
        EXPECT_TRUE(seen.insert(e).second) << e << " twice";
        ASSERT_GE(e.size(), 2u) << e;
        EXPECT_EQ(e.front(), '.') << e;
        EXPECT_TRUE(std::none_of(e.begin(), e.end(), [](unsigned char ch) { return std::isupper(ch); })) << e;
    }
    for (const Format* f : registeredFormats())
        for (std::string_view e : f->extensions) EXPECT_TRUE(seen.count(e)) << f->name << " " << e;
}

TEST(FormatRegistry, OutputNamesDropOneModelEndingAndAGzipAfterIt) {
    const struct {
        const char* file;
        const char* name;
    } cases[] = {
        {"a.wrl", "a"},
        {"a.x3dv", "a"},
        {"a.x3dvz", "a"},
        {"a.x3d", "a"},
        {"a.X3DZ", "a"},
        {"a.x3d.gz", "a"},
        {"a.wrz", "a"},
        {"b.WRL.GZ", "b"},
        {"b.X3dv.Gz", "b"},
        {"b.wrl.gz", "b"},
        {"two.wrl.wrl", "two.wrl"},
        {"a.x3dv.wrl", "a.x3dv"},
        {"dotted.name.x3dv", "dotted.name"},
        // Only a gzip after a model ending goes with it.
        {"c.gz.wrl", "c.gz"},
        {"d.txt", "d.txt"},
        {"wrl", "wrl"},
        {"e.wrlx", "e.wrlx"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(withoutModelExtension(c.file), c.name) << c.file;
}

} // namespace
} // namespace wrml
