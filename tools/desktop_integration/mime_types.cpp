/*
 * Collects pairs of type and ending from the package text in document order, then looks up each
 * requested ending among them. The result therefore follows the order of the endings, not of the
 * package.
 */
#include "mime_types.h"

#include <algorithm>
#include <regex>
#include <stdexcept>

namespace wrml::desktop {

std::vector<std::string> mimeTypesOf(std::string_view mimeXml,
                                     const std::vector<std::string>& endings) {
    // Our own file's layout, not XML at large: one <mime-type> element per
    // type, globs written <glob pattern="*.ending"/>.
    static const std::regex typeElement(
        R"re(<mime-type\s+type="([^"]+)"\s*>([\s\S]*?)</mime-type>)re");
    // The capture runs to the closing quote, so "*.wrl.gz" yields "wrl.gz" and does not count as
    // "wrl".
    static const std::regex glob(R"re(<glob\s+pattern="\*\.([^"]+)")re");
    struct Typed {
        std::string type, ending;
    };
    std::vector<Typed> globs;
    const std::string text(mimeXml);
    for (auto t = std::sregex_iterator(text.begin(), text.end(), typeElement);
         t != std::sregex_iterator(); ++t) {
        // Named because the inner matches point into this string while the loop runs.
        const std::string body = (*t)[2].str();
        for (auto g = std::sregex_iterator(body.begin(), body.end(), glob);
             g != std::sregex_iterator(); ++g)
            globs.push_back({(*t)[1].str(), (*g)[1].str()});
    }
    std::vector<std::string> types;
    for (const std::string& ending : endings) {
        // If two types share a glob, the one earlier in the package wins.
        const auto found = std::find_if(globs.begin(), globs.end(),
                                        [&](const Typed& g) { return g.ending == ending; });
        if (found == globs.end())
            throw std::runtime_error("no MIME type has the glob \"*." + ending +
                                     "\": add the type of these models to the MIME package");
        if (std::find(types.begin(), types.end(), found->type) == types.end())
            types.push_back(found->type);
    }
    return types;
}

} // namespace wrml::desktop
