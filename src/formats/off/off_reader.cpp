/*
 * Reads an OFF text into a list of points and a list of faces, then makes one coloured mesh of
 * them. readOff goes through the text once with a single OffLines cursor: keyword, counts, points,
 * faces. The keyword comes first because its prefixes decide what follows x y z on a point's line.
 * readColour uses up the rest of a line, so it has to be the last thing read from it. FaceListWalk
 * builds the triangles once all faces are in, and ColourSplitter writes them out.
 */
#include "formats/off/off_reader.h"

#include "formats/off/off_lines.h"
#include "geometry/colour_split.h"
#include "geometry/face_list.h"
#include "geometry/mesh.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <array>
#include <string>
#include <vector>

namespace wrml::scene {

namespace {

const float kWhite[3] = {1, 1, 1};

// What the keyword's prefixes say each point's line holds after x y z.
struct Keyword {
    bool textures = false; // ST: s t
    bool colours = false;  // C: a colour
    bool normals = false;  // N: nx ny nz
};

// Takes the prefixes off in a fixed order and expects "OFF" to be left, so "STCNOFF" sets all
// three flags. "4OFF", "nOFF" and "4nOFF" also return true, with otherDimension set, so that the
// caller can refuse them with a message of their own.
bool parseKeyword(std::string_view word, Keyword& k, bool& otherDimension) {
    if (word.starts_with("ST")) {
        k.textures = true;
        word.remove_prefix(2);
    }
    if (word.starts_with("C")) {
        k.colours = true;
        word.remove_prefix(1);
    }
    if (word.starts_with("N")) {
        k.normals = true;
        word.remove_prefix(1);
    }
    otherDimension = word.starts_with("4") || word.starts_with("n");
    if (otherDimension) word.remove_prefix(word.starts_with("4n") ? 2 : 1);
    return word == "OFF";
}

// Goes by spelling, not value: "1" is an integer and "1.0" is not.
bool isInteger(std::string_view w) { return w.find_first_of(".eE") == std::string_view::npos; }

// The colour the rest of the line gives, before `trailing` numbers of
// something else (an ST point's texture coordinates); false for none, and
// `odd` counts numbers that make no colour. A colour is 3 or 4 numbers,
// integers 0..255 or fractions 0..1: whole numbers above 1 are bytes.
bool readColour(OffLines& lines, float* rgb, std::size_t& odd, std::size_t trailing = 0) {
    // Words past the eighth are read but not kept. The longest valid rest, four colour numbers and
    // two texture coordinates, takes six.
    std::array<std::string_view, 8> w{};
    std::size_t n = 0;
    for (std::string_view word = lines.word(); !word.empty(); word = lines.word())
        if (n < w.size()) w[n++] = word;
    // Five words with two trailing leave a colour of 3. The test keeps the unsigned subtraction
    // from wrapping when there are fewer words than `trailing`.
    n = n > trailing ? n - trailing : 0;
    if (n == 0) return false;
    if (n != 3 && n != 4) {
        ++odd; // a colour map index, or numbers of no colour
        return false;
    }
    std::array<double, 3> v{};
    bool bytes = true;
    // A fourth number counts towards the length but is not parsed. On failure rgb is left as it
    // was, so callers set it to white beforehand.
    for (std::size_t i = 0; i < 3; ++i) {
        const auto [end, ec] = std::from_chars(w[i].data(), w[i].data() + w[i].size(), v[i]);
        if (ec != std::errc() || end != w[i].data() + w[i].size() || !(v[i] >= 0)) {
            ++odd;
            return false;
        }
        bytes = bytes && isInteger(w[i]);
    }
    // "255 0 0" is divided by 255 and gives 1 0 0, while "1 0 0" has nothing above 1 and is
    // already that red. "2.0 0 0" is not in whole numbers, so it is a fraction and is cut to 1.
    const bool asBytes = bytes && std::max({v[0], v[1], v[2]}) > 1;
    for (std::size_t i = 0; i < 3; ++i)
        rgb[i] = static_cast<float>(std::min(1.0, asBytes ? v[i] / 255 : v[i]));
    return true;
}

} // namespace

void readOff(const TextDocument& doc, SceneContext& context, MeshWriter& meshes, const Affine& root) {
    OffLines lines(doc);
    if (!lines.nextLine()) lines.fail({0, 1}, "no OFF keyword: the text holds nothing but comments");
    Keyword keyword;
    bool otherDimension = false;
    const std::string_view first = lines.word();
    if (!parseKeyword(first, keyword, otherDimension))
        lines.fail(lines.at(), "\"" + std::string(first.substr(0, 40)) + "\" where the OFF keyword was expected");
    if (otherDimension)
        lines.fail(lines.at(), std::string(first) + " holds points of 4 or n dimensions; only 3 are read");
    // The counts may follow the keyword on its line.
    std::string_view pointsWord = lines.word();
    if (pointsWord.empty()) {
        if (!lines.nextLine()) lines.fail(lines.at(), "the text ends before the counts of points and faces");
        pointsWord = lines.word();
    }
    const std::int64_t points = lines.countOf(pointsWord, "the number of points");
    const std::int64_t faces = lines.count("the number of faces");
    // The third count, of edges, says nothing to a reader; it may be missing.
    // A point's line is at least "0 0 0" and a face's "3 0 1 2": counts
    // beyond what the text can hold are refused before anything is made.
    const auto room = static_cast<std::int64_t>(doc.text.size());
    // Each count is tested alone first, so the products in the last test cannot overflow. A text
    // of 600 bytes may claim 100 points or 75 faces, but not both, as that would need 1200.
    if (points > room / 6 || faces > room / 8 || points * 6 + faces * 8 > room)
        lines.fail(lines.at(), "the counts say " + std::to_string(points) + " points and " + std::to_string(faces) +
                                   " faces, more than the text can hold");
    if (points > INT32_MAX) lines.fail(lines.at(), "more points than a face can name");

    std::vector<float> coordinates;
    coordinates.reserve(static_cast<std::size_t>(points) * 3);
    std::vector<float> pointColours;
    if (keyword.colours) pointColours.reserve(static_cast<std::size_t>(points) * 3);
    std::size_t oddColours = 0, pointsWithoutColour = 0;
    for (std::int64_t i = 0; i < points; ++i) {
        if (!lines.nextLine())
            lines.fail(lines.at(), "the text ends after " + std::to_string(i) + " of its " + std::to_string(points) +
                                       " points");
        for (int c = 0; c < 3; ++c) coordinates.push_back(lines.number("a coordinate"));
        // The normals are not used, but they must be read to reach the colour after them.
        if (keyword.normals)
            for (int c = 0; c < 3; ++c) lines.number("a normal's number");
        if (keyword.colours) {
            float rgb[3] = {1, 1, 1};
            if (!readColour(lines, rgb, oddColours, keyword.textures ? 2 : 0)) ++pointsWithoutColour;
            // White goes in for a point without a colour, so that pointColours stays in step with
            // coordinates.
            pointColours.insert(pointColours.end(), rgb, rgb + 3);
        }
        if ((i & 0xFFFF) == 0xFFFF) context.parsedTo(doc, lines.offset());
    }

    // Faces into a face list (each ended by -1) with their own colours.
    std::vector<std::int32_t> index;
    // Room for triangles with their -1; larger faces make it grow.
    index.reserve(static_cast<std::size_t>(faces) * 4);
    std::vector<float> faceColours;
    std::vector<bool> hasColour;
    bool anyFaceColour = false;
    std::int64_t triangles = 0; // at most, before any is made
    for (std::int64_t f = 0; f < faces; ++f) {
        if (!lines.nextLine())
            lines.fail(lines.at(), "the text ends after " + std::to_string(f) + " of its " + std::to_string(faces) +
                                       " faces");
        const std::int64_t corners = lines.count("the number of a face's corners");
        // A corner count larger than the line holds ends in an error at the first missing word,
        // and nothing is reserved by it.
        for (std::int64_t c = 0; c < corners; ++c) {
            const std::int64_t v = lines.count("a point's number");
            // Points count from 0 here, so `points` itself is already outside.
            if (v >= points)
                lines.fail(lines.at(), "point " + std::to_string(v) + " is outside the file's " + std::to_string(points) +
                                           (points == 1 ? " point" : " points"));
            index.push_back(static_cast<std::int32_t>(v));
        }
        // Faces of fewer than three corners stay in the list, so that a face's number still finds
        // its entry in hasColour and faceColours.
        index.push_back(-1);
        // Without the floor of 0, a face of no corners would take 2 off the total.
        triangles += std::max<std::int64_t>(corners - 2, 0);
        if (triangles > meshes.maxTriangles() - meshes.written()) refuseTriangles(meshes.maxTriangles());
        float rgb[3] = {1, 1, 1};
        const bool own = readColour(lines, rgb, oddColours);
        anyFaceColour = anyFaceColour || own;
        faceColours.insert(faceColours.end(), rgb, rgb + 3);
        hasColour.push_back(own);
        if ((f & 0xFFFF) == 0xFFFF) context.parsedTo(doc, lines.offset());
    }
    if (lines.nextLine())
        context.warn(doc, lines.at(), "text after the last of the " + std::to_string(faces) + " faces; ignored");
    if (oddColours)
        context.warn(doc, {0, 1}, std::to_string(oddColours) +
                                      (oddColours == 1 ? " colour is" : " colours are") +
                                      " neither 3 nor 4 numbers (a colour map's index?); shown white");
    if (pointsWithoutColour && keyword.colours)
        context.warn(doc, {0, 1}, std::to_string(pointsWithoutColour) + " of the COFF's points have no colour; white");

    Mesh mesh;
    FaceListWalk walk;
    const bool perPoint = keyword.colours && !pointColours.empty();
    // A face's own colour wins over its points' colours. Returning false leaves the face to the
    // white passed to the walk.
    const auto colourOf = [&](const FaceInList& face, float* out) {
        if (hasColour[face.number]) {
            std::copy_n(&faceColours[3 * face.number], 3, out);
            return true;
        }
        if (!perPoint) return false;
        // As VRML's colours per vertex: the mean of the corners'.
        double sum[3] = {0, 0, 0};
        // The list's indices lead to the points' colours: corners with reds of 1, 0 and 0.5 give
        // 0.5.
        for (std::size_t i = face.start; i < face.end; ++i)
            for (int c = 0; c < 3; ++c) sum[c] += pointColours[3 * static_cast<std::size_t>(index[i]) + static_cast<std::size_t>(c)];
        for (int c = 0; c < 3; ++c) out[c] = static_cast<float>(sum[c] / static_cast<double>(face.end - face.start));
        return true;
    };
    const auto every = [&] { context.flattenedTo(doc, static_cast<std::uint32_t>(doc.text.size())); };
    if (anyFaceColour || perPoint) walk.walk(coordinates, index, mesh, colourOf, kWhite, every);
    else walk.walk(coordinates, index, mesh, FaceListWalk::kNoColours, kWhite, every);
    // Not said when each face has a colour of its own, since no average was then used.
    if (perPoint && !mesh.triangles.empty() && !std::all_of(hasColour.begin(), hasColour.end(), [](bool b) { return b; }))
        context.warn(doc, {0, 1}, "its colours per point are averaged over each face");
    if (mesh.triangles.empty()) {
        context.warn(doc, {0, 1}, "no face with three corners or more; nothing drawn");
        return;
    }
    // The whole file is one shape, so a refused write means that nothing of it is drawn.
    ColourSplitter splitter;
    if (!splitter.write(meshes, kWhite, coordinates, mesh, root))
        context.warn(doc, {0, 1}, "the shape is skipped: its transforms put a point beyond the range of "
                                  "single-precision numbers");
}

} // namespace wrml::scene
