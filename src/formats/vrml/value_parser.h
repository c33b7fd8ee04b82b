// What both VRML parsers read with: a tokenizer over one document, failures
// and warnings placed in it, and the values both versions write alike.
#pragma once

#include "formats/vrml/scene_context.h"
#include "formats/vrml/tokenizer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wrml::scene {

class ValueParser {
  public:
    ValueParser(const ValueParser&) = delete;
    ValueParser& operator=(const ValueParser&) = delete;

  protected:
    ValueParser(const TextDocument& doc, SceneContext& context);
    ~ValueParser() = default;

    [[noreturn]] void failAt(SourcePos pos, const std::string& message) const;
    [[noreturn]] void fail(const Token& t, std::string_view expected) const;
    void warn(SourcePos pos, std::string_view message);
    /// Throws TaskCancelled once the read is cancelled.
    void parsedTo(std::uint32_t offset) { sceneContext_.parsedTo(source_, offset); }

    Token expectIdentifier(std::string_view what);
    /// The "{" after a node's type.
    void expectNodeBody();
    /// Warns of a node type neither table nor PROTO knows and skips its body.
    void skipUnknownNode(const Token& typeToken);
    /// Skip the rest of a node's body after its "{", or of a list after its "[".
    void skipBody();
    void skipList();

    /// TRUE or FALSE; VRML 1.0 (`digitsToo`) also writes 1 or 0.
    bool readBool(bool digitsToo);
    std::int32_t readInt();
    template <typename Floats>
    void readFloats(int count, Floats& out) {
        float v = 0;
        for (int i = 0; i < count; ++i) {
            if (!tok_.readFloat(v)) fail(tok_.peek(), "a number");
            out.push_back(v);
        }
    }
    /// A list's integers after its "[", up to its "]", appended to `out`.
    void readIntList(std::vector<std::int32_t>& out);
    /// The same for numbers, `perValue` to a value: a last value short of
    /// numbers is dropped with a warning, as a file cut short has one.
    void readFloatList(std::vector<float>& out, std::size_t perValue);
    /// Stores a list read into scratch memory: one of a hundred million
    /// numbers takes a while, and a cancel is seen within it.
    template <typename To, typename From>
    void storeChecked(To& to, const From& from) {
        to.reserve(from.size());
        for (std::size_t at = 0; at < from.size(); at += Tokenizer::kNumbersBetweenReports) {
            if (at > 0) parsedTo(tok_.position().offset);
            const std::size_t end = std::min(from.size(), at + Tokenizer::kNumbersBetweenReports);
            to.insert(to.end(), from.begin() + static_cast<std::ptrdiff_t>(at),
                      from.begin() + static_cast<std::ptrdiff_t>(end));
        }
    }
    /// An SFImage's width, height and components; its pixels are read past,
    /// as nothing draws them.
    std::array<std::int32_t, 3> readImage();

    Tokenizer tok_;

  private:
    static void reportList(void* parser, std::uint32_t offset) { static_cast<ValueParser*>(parser)->parsedTo(offset); }

    const TextDocument& source_;
    SceneContext& sceneContext_;
};

} // namespace wrml::scene
