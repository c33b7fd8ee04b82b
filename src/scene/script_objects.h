// Scene objects written as script: colour, object start, vertices, faces,
// object end, each object as the line filter writes the same mesh.
#pragma once

#include "scene_object.h"
#include "script_writer.h"

namespace wrml::scene {

class ScriptObjects final : public SceneObjectSink {
  public:
    ScriptObjects(ScriptWriter& script, bool addToGroup) : script_(script), addToGroup_(addToGroup) {}
    void object(const SceneObject& object) override;

  private:
    ScriptWriter& script_;
    const bool addToGroup_;
};

/// A colour component as the line filter reads it from a file: the shortest
/// decimal text of the float, times 255, truncated.
std::int32_t colourComponentOf(float value);

} // namespace wrml::scene
