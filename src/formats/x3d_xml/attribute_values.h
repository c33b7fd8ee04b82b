// A field's value as X3D's XML encoding writes it in an attribute: numbers
// apart by white space or commas, true or false, an MFString's strings in
// quotation marks, an SFString as it stands.
#pragma once

#include "formats/vrml/scene_context.h"
#include "formats/vrml97/vrml97_scene.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wrml::scene {

class AttributeValues {
  public:
    AttributeValues(const TextDocument& doc, SceneContext& context) : doc_(doc), context_(context) {}

    /// Reads `text`, an attribute's value starting at `at`, into `value`
    /// (its type set). `text` is either a slice of the document's text, read
    /// in place so that a message names the very number, or the value with
    /// its character references replaced, placed at the value's start.
    /// Throws SceneError for a value that is not of its type.
    void read(std::string_view text, SourcePos at, FieldValue& value);

  private:
    void readNumbers(Tokenizer& tok, std::string_view text, SourcePos at, bool inPlace, FieldValue& value);
    void readBools(std::string_view text, SourcePos at, FieldValue& value);
    void readStrings(std::string_view text, SourcePos at, FieldValue& value);
    [[noreturn]] void failAt(SourcePos at, const std::string& message) const;

    const TextDocument& doc_;
    SceneContext& context_;
    std::vector<float> floats_;
    std::vector<std::int32_t> ints_;
};

} // namespace wrml::scene
