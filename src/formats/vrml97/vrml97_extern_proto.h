// Where an EXTERNPROTO's PROTO is found, in either encoding of the scene.
#pragma once

#include "formats/vrml97/vrml97_scene.h"

#include <string>
#include <vector>

namespace wrml::scene {

class Vrml97Context;

/// Sets `proto.target` to the PROTO the first usable url names, or
/// `proto.unresolved` to why none could be used.
void resolveExternProto(ProtoDef& proto, const std::vector<std::string>& urls, const Document& from,
                        Vrml97Context& context);

} // namespace wrml::scene
