// Colours a pane's text as it is drawn. Scintilla asks a container lexer to
// style everything from the last styled byte up to what it draws; after a
// jump to the end of a long text that would be all of it, so a far jump
// styles only the stretch near its target and leaves the rest as a gap,
// styled when it comes into view.
#pragma once

#include <QColor>
#include <QFont>

#include <Qsci/qscilexercustom.h>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace wrml::gui {

struct PaneSyntax {
    const char* language;
    // Style number i is drawn in colours[i] and described by names[i].
    std::span<const QColor> colours;
    std::span<const char* const> names;
    void (*style)(std::string_view text, std::span<std::uint8_t> styles);
};

const PaneSyntax& vrmlSyntax();
const PaneSyntax& scriptSyntax();

class PaneLexer final : public QsciLexerCustom {
    Q_OBJECT

  public:
    /// `font` is the pane's (in points: Scintilla takes no pixel sizes);
    /// `paper` its background.
    PaneLexer(const PaneSyntax& syntax, const QFont& font, const QColor& paper, QObject* parent);

    const char* language() const override { return syntax_.language; }
    QString description(int style) const override;
    QColor defaultColor(int style) const override;
    QColor defaultPaper(int style) const override;
    QFont defaultFont(int style) const override;
    void styleText(int start, int end) override;

    /// Styles the gaps that are now in view; the editor calls it as it scrolls.
    void styleGapsInView();

  private:
    struct Range {
        int begin;
        int end;
    };
    void styleRange(int begin, int end);

    const PaneSyntax& syntax_;
    QFont font_;
    QColor paper_;
    std::vector<Range> gaps_;
    std::vector<char> text_;
    std::vector<std::uint8_t> styles_;
};

} // namespace wrml::gui
