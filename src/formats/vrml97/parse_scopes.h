// What the parsers of both encodings keep while they read: the scopes that
// DEF names and PROTOs live in, and how deep the nesting has gone.
#pragma once

#include "core/scene_error.h"
#include "formats/vrml/scene_context.h"
#include "formats/vrml97/vrml97_scene.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace wrml::scene {

/// The file's scope, then one for each PROTO body being read.
class ParseScopes {
  public:
    struct Scope {
        std::unordered_map<std::string_view, const Node*> defs;
        std::vector<const ProtoDef*> protos;
        const ProtoDef* proto = nullptr; // the PROTO whose body this is
    };

    explicit ParseScopes(Document& doc) : doc_(doc), scopes_(1) {}

    Scope& current() { return scopes_.back(); }
    void enterBody(const ProtoDef& proto) { scopes_.emplace_back().proto = &proto; }
    void leaveBody() { scopes_.pop_back(); }

    /// The innermost PROTO called `name` declared so far, or nullptr.
    const ProtoDef* findProto(std::string_view name) const {
        for (auto s = scopes_.rbegin(); s != scopes_.rend(); ++s)
            for (auto p = s->protos.rbegin(); p != s->protos.rend(); ++p)
                if ((*p)->name == name) return *p;
        return nullptr;
    }
    /// Declared in the current scope; the file's own may be named by an EXTERNPROTO.
    void declare(const ProtoDef& proto) {
        scopes_.back().protos.push_back(&proto);
        if (scopes_.size() == 1) doc_.topProtos.push_back(&proto);
    }

  private:
    Document& doc_;
    std::vector<Scope> scopes_;
};

/// One level of nested nodes or PROTO bodies for as long as it lives,
/// limited so that a hostile file cannot exhaust the stack.
class NestingGuard {
  public:
    NestingGuard(int& depth, const TextDocument& doc, SourcePos pos) : depth_(depth) {
        if (++depth_ > kMaxNesting) {
            --depth_;
            throw SceneError("nesting deeper than " + std::to_string(kMaxNesting) + " levels", doc.place(pos));
        }
    }
    ~NestingGuard() { --depth_; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

  private:
    int& depth_;
};

} // namespace wrml::scene
