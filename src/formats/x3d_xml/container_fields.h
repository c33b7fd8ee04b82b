// Which field of its parent an element of X3D's XML encoding fills when it
// names none with containerField: each node type has its own.
#pragma once

#include <string_view>

namespace wrml::scene {

/// The containerField of an element called `type`; "children" for node types
/// that go among a group's children, and for those this reader does not know.
std::string_view defaultContainerField(std::string_view type);

} // namespace wrml::scene
