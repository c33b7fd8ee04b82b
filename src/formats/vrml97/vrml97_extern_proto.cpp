/*
 * Tries an EXTERNPROTO's urls in order until a loaded file gives the PROTO, and points the
 * declaration at it. Each local url that fails leaves a reason, and these are joined into the text
 * kept when none works.
 */
#include "formats/vrml97/vrml97_extern_proto.h"

#include "formats/vrml97/vrml97_context.h"

namespace wrml::scene {

// The first url that names a local file holding the PROTO wins; others (web
// addresses, urns) are never fetched.
void resolveExternProto(ProtoDef& proto, const std::vector<std::string>& urls, const Document& from,
                        Vrml97Context& context) {
    std::string reasons;
    bool otherUrls = false;
    for (const std::string& url : urls) {
        // "parts.wrl#Bolt" splits into the file "parts.wrl" and the name "Bolt". Without a '#' the
        // whole url is the file and `wanted` stays empty.
        const std::size_t hash = url.find('#');
        const std::string_view file = std::string_view(url).substr(0, hash);
        const std::string_view wanted =
            hash == std::string::npos ? std::string_view() : std::string_view(url).substr(hash + 1);
        std::string whyNot;
        std::optional<std::filesystem::path> path;
        if (!file.empty()) path = context.localPath(from, file, whyNot);
        // A url with nothing before its '#' ends up here too. These are summed up once at the end,
        // not given a reason each.
        if (!path) {
            otherUrls = true;
            continue;
        }
        bool isLoop = false;
        const Document* other = context.load(*path, whyNot, isLoop);
        if (isLoop) whyNot = "files that need each other (" + whyNot + ")";
        if (other) {
            for (const ProtoDef* p : other->topProtos) {
                // Without a name after '#', the file's first top-level PROTO is taken, whatever it
                // is called.
                if (wanted.empty() ? true : p->name == wanted) {
                    // If the match is itself an EXTERNPROTO, its target is taken over directly.
                    // When that has none, its own reason is passed on and the next url is tried.
                    proto.target = p->external ? p->target : p;
                    if (proto.target) return;
                    whyNot = p->unresolved;
                    break;
                }
            }
            if (whyNot.empty()) {
                whyNot = other->name + " declares no PROTO " +
                         std::string(wanted.empty() ? proto.name : wanted);
            }
        }
        if (!reasons.empty()) reasons += "; ";
        reasons += whyNot;
    }
    // Replaces the reasons gathered so far, since the lack of a folder explains them all.
    if (!from.folder) {
        reasons = "text not opened from a file has no folder for its urls";
    } else if (otherUrls) {
        reasons += reasons.empty() ? "none of its urls names a local file"
                                   : "; its other urls name no local file";
    }
    proto.unresolved = reasons.empty() ? "it has no url" : reasons;
}

} // namespace wrml::scene
