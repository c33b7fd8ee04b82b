// The filtering pass: walks the intermediate text's lines, finds the three
// keywords by their field position and writes the script's statements
// through the script writer. It takes its text in pieces of any size and
// carries its state across their edges, so a line of any length is read
// field by field without being held whole.
#pragma once

#include "script/script_writer.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace wrml {

/// Number of the next grouped object start. Set to 1 when a run starts; keeps
/// its last value after the run (also after a failed one). One per thread, so
/// conversions on other threads leave the window's alone.
extern thread_local constinit std::int32_t GR;

class FilteringPass {
  public:
    /// Starts a run writing through `writer`; objects join the group while
    /// `addToGroup` holds.
    FilteringPass(ScriptWriter& writer, bool addToGroup);
    FilteringPass(const FilteringPass&) = delete;
    FilteringPass& operator=(const FilteringPass&) = delete;

    /// "Add to group" for the objects started from now on.
    void setAddToGroup(bool addToGroup) { addToGroup_ = addToGroup; }

    /// The next piece of the intermediate text. Lines are divided at CR LF,
    /// lone CR, lone LF and LF CR, wherever the pieces are cut. Throws
    /// ConversionError ('"TEXT" is an invalid float' / '... invalid integer')
    /// on a rejected number; what was written before it stays in the writer.
    void feed(std::string_view text);
    /// One whole line without its break (not mixed with feed()).
    void feedLine(std::string_view line);
    /// The end of the text: ends its last line and writes the group block.
    void finish();

  private:
    enum class Phase { Head, Vertex, Face, Skip };

    void piece(const char* p, const char* end);
    void headPiece(const char* p, const char* end);
    void decide();
    void vertexPiece(const char* p, const char* end);
    void facePiece(const char* p, const char* end);
    void lineEnd();
    void writeColour();
    char* generalFaceField(std::string_view field, char* w);

    ScriptWriter& writer_;
    bool addToGroup_;
    std::int32_t K_ = 0;
    std::int32_t O_ = 0;

    // Line division.
    char pendingBreak_ = 0; // a CR or LF that the next piece's first byte may pair with
    bool lineOpen_ = false;

    // The line being read.
    Phase phase_ = Phase::Head;
    // The head: field 0 and 1 (the command word), and on an "appearance"
    // line fields 8 to 10 (the colour), read before the line's role is known.
    std::int64_t spaces_ = 0;
    std::string PARANCS_;
    bool longCommand_ = false; // field 1 is longer than any keyword
    std::string colourFields_[3];
    // What a data line's head held, handed to the vertex or face block once
    // the colour, which comes first, is written.
    std::string head_;
    std::string replay_;

    // The statement being made in place (the vertex or face block's W).
    char* w_ = nullptr;
    bool inField0_ = true;  // vertex block: before the first space
    std::string faceField_; // face block: a field cut by a piece's edge, without its spaces
    std::string scratch_;
};

} // namespace wrml
