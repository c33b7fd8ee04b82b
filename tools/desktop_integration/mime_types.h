// The MIME types of the model endings the engine reads, as our
// shared-mime-info package names them, for the desktop entry's MimeType=.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wrml::desktop {

/// For each ending ("wrl"), the type of `mimeXml` (a shared-mime-info package)
/// with the glob "*.wrl"; each type once, in the endings' order. Throws
/// std::runtime_error naming an ending that no type there has.
std::vector<std::string> mimeTypesOf(std::string_view mimeXml,
                                     const std::vector<std::string>& endings);

} // namespace wrml::desktop
