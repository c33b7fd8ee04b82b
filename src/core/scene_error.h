// The error that stops the scene reader. Its place in the file is data; what
// the user reads is where, then what went wrong.
#pragma once

#include "core/errors.h"

namespace wrml::scene {

/// A file the scene reader cannot read, e.g.
/// 'line 12, column 7: "}" where a field name was expected'.
class SceneError : public Error {
  public:
    using Error::Error;
};

} // namespace wrml::scene
