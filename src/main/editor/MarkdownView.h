#pragma once
// A Markdown text (the manual, the script reference) shown readably in an editor window:
// headings set apart and listed as contents to jump to, paragraphs and list items wrapped at
// the window's edge, tables as tables, code blocks kept as written. Only the Markdown the
// engine's own documents use is understood; inline marks (`code`, **bold**, links) are shown
// as their text.

#include <string>
#include <vector>

class MarkdownView {
public:
    enum class Kind { HEADING, PARAGRAPH, BULLET, CODE, TABLE };

    struct Block {
        Kind kind = Kind::PARAGRAPH;
        // HEADING: 1 for "#", 2 for "##"...; BULLET: the item's nesting, from 0.
        int level = 0;
        // CODE: the lines as written, joined by newlines; otherwise the text with its inline
        // marks taken out.
        std::string text;
        // TABLE: the rows' cells (the separator row left out).
        std::vector<std::vector<std::string>> rows;
    };

    explicit MarkdownView(const std::string& markdown);

    const std::vector<Block>& getBlocks() const { return blocks; }

    // The window's contents (between the caller's Begin and End): the headings down to
    // `contentsLevel` on the left, the text on the right.
    void draw(int contentsLevel = 2);

    // `[text](link)` becomes text, and the marks of `code`, **bold** and *emphasis* go.
    static std::string plainText(const std::string& inline_);

private:
    std::vector<Block> blocks;
    // The block the contents asked to scroll to, or -1.
    int scrollTo = -1;

    void drawText();
};
