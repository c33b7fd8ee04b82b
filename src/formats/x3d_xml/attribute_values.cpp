#include "formats/x3d_xml/attribute_values.h"

#include "core/scene_error.h"

#include <algorithm>
#include <cstring>

namespace wrml::scene {

namespace {

std::string_view trimmed(std::string_view s) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ','; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

std::string quoted(std::string_view s) {
    constexpr std::size_t kShown = 40;
    return "\"" + std::string(s.substr(0, kShown)) + (s.size() > kShown ? "...\"" : "\"");
}

bool isSlice(std::string_view part, std::string_view whole) {
    return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

} // namespace

void AttributeValues::failAt(SourcePos at, const std::string& message) const {
    throw SceneError(message, doc_.place(at));
}

void AttributeValues::read(std::string_view text, SourcePos at, FieldValue& value) {
    const FieldType type = value.type;
    if (type == FieldType::SFString) {
        value.strings.emplace_back(text);
        return;
    }
    if (type == FieldType::MFString) {
        readStrings(text, at, value);
        return;
    }
    if (type == FieldType::SFBool || type == FieldType::MFBool) {
        readBools(text, at, value);
        return;
    }
    if (type == FieldType::SFNode || type == FieldType::MFNode) {
        // Nodes are elements; an attribute may only say there is none.
        if (trimmed(text) != "NULL" && !trimmed(text).empty())
            failAt(at, quoted(trimmed(text)) + " where a node element was expected");
        return;
    }
    // Numbers. A slice of the document is scanned where it stands, so that
    // a message places the very number; a value whose references were
    // replaced is scanned as it came out, and placed at its start.
    const bool inPlace = isSlice(text, doc_.text);
    const std::string_view scanned =
        inPlace ? doc_.text.substr(0, static_cast<std::size_t>(text.data() + text.size() - doc_.text.data())) : text;
    Tokenizer tok(scanned);
    if (inPlace) tok.seek(at);
    // '#' begins a comment in the classic encoding, but not here.
    if (std::memchr(text.data(), '#', text.size()) != nullptr) {
        const std::size_t hash = text.find('#');
        const auto lines = static_cast<std::uint32_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(hash), '\n'));
        failAt(inPlace ? SourcePos{static_cast<std::uint32_t>(text.data() + hash - doc_.text.data()), at.line + lines} : at,
               quoted(text.substr(hash)) + " where a number was expected");
    }
    struct Report {
        SceneContext& context;
        const TextDocument& doc;
        bool inPlace;
        std::uint32_t start;
        // Throws TaskCancelled once the read is cancelled.
        static void call(void* self, std::uint32_t offset) {
            auto* r = static_cast<Report*>(self);
            r->context.parsedTo(r->doc, r->inPlace ? offset : r->start);
        }
    } report{context_, doc_, inPlace, at.offset};
    tok.reportLongLists(&Report::call, &report);
    try {
        readNumbers(tok, text, at, inPlace, value);
    } catch (const SceneError& e) {
        // A message placed in the replaced text would name a place the file does not have.
        if (inPlace) throw;
        failAt(at, e.message());
    }
}

void AttributeValues::readNumbers(Tokenizer& tok, std::string_view text, SourcePos at, bool inPlace,
                                  FieldValue& value) {
    const FieldType type = value.type;
    const auto placeOf = [&](const Token& t) { return inPlace ? SourcePos{t.offset, t.line} : at; };
    // Some writers bracket a list as the classic encoding does.
    const bool bracketed = tok.peek().kind == TokenKind::OpenBracket;
    if (bracketed) tok.next();
    bool closed = false;
    const bool integers = type == FieldType::SFInt32 || type == FieldType::MFInt32 || type == FieldType::SFImage;
    if (integers) {
        ints_.clear();
        closed = tok.readIntList(ints_);
    } else {
        floats_.clear();
        closed = tok.readFloatList(floats_);
    }
    if (closed && !bracketed) failAt(at, quoted(trimmed(text)) + " has a \"]\" without its \"[\"");
    const Token next = tok.peek();
    if (next.kind != TokenKind::End) {
        failAt(placeOf(next), Tokenizer::describe(next) + " where " + (integers ? "an integer" : "a number") +
                                  " was expected");
    }
    if (bracketed && !closed) failAt(at, quoted(trimmed(text)) + " has a \"[\" without its \"]\"");
    const std::size_t count = integers ? ints_.size() : floats_.size();
    if (type == FieldType::SFImage) {
        if (count < 3) failAt(at, "an SFImage needs its width, height and components");
        value.ints.assign(ints_.begin(), ints_.begin() + 3);
        return;
    }
    const std::size_t perValue = integers ? 1 : static_cast<std::size_t>(floatsPerValue(type));
    if (!isMultiple(type)) {
        if (count != perValue) {
            failAt(at, quoted(trimmed(text)) + " holds " + std::to_string(count) + (count == 1 ? " number" : " numbers") +
                           " where " + std::to_string(perValue) + " were expected");
        }
    } else if (count % perValue != 0) {
        context_.warn(doc_, at, std::to_string(count) + " numbers do not make whole values of " +
                                    std::to_string(perValue) + "; the last value is dropped");
        floats_.resize(count - count % perValue);
    }
    if (integers) value.ints.assign(ints_.begin(), ints_.end());
    else value.floats.assign(floats_.begin(), floats_.end());
}

// SFBool: one true or false; MFBool: any number of them, apart by white space or commas.
void AttributeValues::readBools(std::string_view text, SourcePos at, FieldValue& value) {
    const auto apart = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ','; };
    std::string_view rest = trimmed(text);
    if (value.type == FieldType::SFBool && (rest.empty() || std::any_of(rest.begin(), rest.end(), apart)))
        failAt(at, quoted(rest) + " where true or false was expected");
    while (!rest.empty()) {
        std::size_t end = 0;
        while (end < rest.size() && !apart(rest[end])) ++end;
        const std::string_view word = rest.substr(0, end);
        if (word == "true" || word == "TRUE") {
            value.ints.push_back(1);
        } else if (word == "false" || word == "FALSE") {
            value.ints.push_back(0);
        } else {
            failAt(at, quoted(word) + " where true or false was expected");
        }
        rest = trimmed(rest.substr(end));
    }
}

// MFString: strings in quotation marks, \" and \\ escaped within them. A
// value without any is taken as one string, as people write a lone url, and
// a last string without its closing mark ends with the value, as browsers
// read it.
void AttributeValues::readStrings(std::string_view text, SourcePos at, FieldValue& value) {
    const std::string_view words = trimmed(text);
    if (words.empty()) return;
    if (words.front() != '"') {
        context_.warn(doc_, at, "MFString value " + quoted(words) +
                                    " is not in quotation marks; read as one string");
        value.strings.emplace_back(words);
        return;
    }
    std::size_t i = 0;
    while (i < words.size()) {
        if (words[i] == ' ' || words[i] == '\t' || words[i] == '\n' || words[i] == '\r' || words[i] == ',') {
            ++i;
            continue;
        }
        if (words[i] != '"') failAt(at, quoted(words.substr(i)) + " where a string in quotation marks was expected");
        std::string s;
        std::size_t j = i + 1;
        for (; j < words.size() && words[j] != '"'; ++j) {
            if (words[j] == '\\' && j + 1 < words.size()) ++j;
            s += words[j];
        }
        if (j >= words.size())
            context_.warn(doc_, at, "MFString value " + quoted(words.substr(i)) +
                                        " has no closing quotation mark; the string ends with the value");
        value.strings.push_back(std::move(s));
        i = j + 1;
    }
}

} // namespace wrml::scene
