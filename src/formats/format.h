// What every reader of a model format offers the engine: its name, file
// extensions and a sniff of the first bytes, and its entry point. The engine's
// registry lists them; the command, the window, Inline loading, the golden
// tests and the fuzzers take their lists from there.
#pragma once

#include "core/task.h"
#include "geometry/mesh_writer.h"
#include "geometry/transform.h"
#include "io/byte_source.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace wrml {

struct Format;

/// What a reader is given besides its text.
struct ReadContext {
    /// Folder the reader resolves relative urls against; none for text that
    /// was not opened from a file.
    std::optional<std::filesystem::path> baseFolder;
    /// Takes progress (the main text's reading: done() from 0 to twice its
    /// size, parsing then placing), warnings, and may cancel the read.
    TaskProgress& task;
    /// The formats an Inline may name, first match of sniff() wins.
    std::span<const Format* const> formats;
    /// The files being read further out, canonical, across formats: an
    /// Inline that names one of them is a loop.
    std::vector<std::filesystem::path>* reading = nullptr;
    /// A file an Inline names, read inside another reader's run: it reports
    /// no progress of its own.
    bool inlined = false;
    /// Nesting already spent by the readers further out.
    int depth = 0;
    /// The text's name in messages: the file's for one an Inline names,
    /// empty for the main text.
    std::string name = {};
};

/// Reads `text` (UTF-8, any line breaks) and hands every shape to `meshes`,
/// placed by `root` times its own transforms.
using ReadObjects = void (*)(std::string_view text, ReadContext& context, scene::MeshWriter& meshes,
                             const scene::Affine& root);
/// The same for a format that is not text, from its file's bytes.
using ReadObjectBytes = void (*)(ByteSource& bytes, ReadContext& context, scene::MeshWriter& meshes,
                                 const scene::Affine& root);

struct Format {
    std::string_view name;  // as the command's --reader takes it
    std::string_view title; // for the Open dialog's filters: "VRML 1.0 models"
    /// Lower case with their dot, ".wrl"; a gzip file takes these and ".gz" after them.
    std::vector<std::string_view> extensions;
    /// Whether the format's first bytes (at least kSniffBytes of them when
    /// the text is that long, decoded) are this format's.
    bool (*sniff)(std::string_view firstBytes) = nullptr;
    /// Whether the reader takes decoded text, from the text source, which
    /// refuses binary input (holding NUL bytes); otherwise it takes the
    /// file's bytes and sniff() sees them undecoded.
    bool wantsText = true;
    /// The reader of a text format whose shapes become objects; nullptr for
    /// one that streams its script straight to the writer (the line layout).
    ReadObjects readObjects = nullptr;
    /// The reader of a format that is not text.
    ReadObjectBytes readBytes = nullptr;
};

inline constexpr std::size_t kSniffBytes = 4096;

/// A reader of bytes has got `done` of its way, which runs from 0 to twice
/// the bytes' size (reading them, then placing what they hold). Throws
/// TaskCancelled once the task is cancelled.
inline void reportRead(ReadContext& context, std::uint64_t done) {
    if (context.inlined) context.task.throwIfCancelled();
    else context.task.advance(static_cast<std::int64_t>(done));
}

/// The first format of `formats` whose sniff takes `firstBytes`; nullptr for none.
inline const Format* sniffFormat(std::span<const Format* const> formats, std::string_view firstBytes) {
    for (const Format* f : formats)
        if (f->sniff && f->sniff(firstBytes)) return f;
    return nullptr;
}

} // namespace wrml
