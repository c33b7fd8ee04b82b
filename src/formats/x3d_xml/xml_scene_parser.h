// X3D's XML encoding, parsed into the same scene the classic encoding's
// parser makes: nodes with their fields, PROTOs, DEF and USE, so that one
// flattening serves both and the same scene gives the same script.
#pragma once

#include "formats/vrml97/vrml97_scene.h"

#include <string_view>

namespace wrml::scene {

class Vrml97Context;

/// Whether a text's first bytes are XML: an XML declaration, a DOCTYPE, a
/// comment or an X3D element first, after white space.
bool looksLikeXml(std::string_view first);

/// Parses `doc.text`, X3D in its XML encoding, into `doc`. Throws SceneError
/// for text that is not well-formed XML or whose root is not X3D; the XML
/// parser opens nothing outside the text and expands no entity it declares.
void parseXmlDocument(Document& doc, Vrml97Context& context);

/// Parses a file an EXTERNPROTO or Inline names, in whichever encoding it is.
void parseEitherEncoding(Document& doc, Vrml97Context& context);

} // namespace wrml::scene
