/*
 * Parses markdown once into a flat list of blocks and draws that list each frame. The constructor
 * reads line by line, deciding whether a line opens a block or continues the last one, and strips
 * inline marks through plainText() outside code blocks, so drawing needs no parsing. A block's
 * index is its identity: a click in the contents list stores it in scrollTo, and drawText()
 * scrolls to that heading and clears it. draw() does the contents before the text, so the jump
 * happens in the frame of the click.
 */
#include "editor/MarkdownView.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <sstream>

namespace {

// rfind with position 0 can match at the start only, so it does not search the rest of the text.
bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

size_t leadingSpaces(const std::string& line) {
    size_t spaces = line.find_first_not_of(' ');
    // A line of spaces alone counts in full, so the result never exceeds the line's length;
    // bulletTextStart needs that.
    return spaces == std::string::npos ? line.size() : spaces;
}

std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return "";
    }
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The cells of "| a | b \| c |": split at the bars that are not escaped.
std::vector<std::string> tableCells(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    std::string row = trimmed(line);
    // Starts at 1 to step over the leading bar, which the caller has checked is there. The row
    // above gives the two cells "a" and "b | c". An empty cell between two bars is kept, so later
    // cells stay in their columns.
    for (size_t i = 1; i < row.size(); i++) {
        if (row[i] == '\\' && i + 1 < row.size() && row[i + 1] == '|') {
            cell += '|';
            i++;
        } else if (row[i] == '|') {
            cells.push_back(MarkdownView::plainText(trimmed(cell)));
            cell.clear();
        } else {
            cell += row[i];
        }
    }
    // Text after the last bar is a cell too, for rows written without a closing bar; after a
    // closing bar there is nothing left to add.
    if (!trimmed(cell).empty()) {
        cells.push_back(MarkdownView::plainText(trimmed(cell)));
    }
    return cells;
}

// A dash is required, so a row of empty cells such as "| | |" stays a row.
bool isTableSeparator(const std::string& line) {
    return line.find_first_not_of("|:- \t") == std::string::npos && line.find('-') != std::string::npos;
}

// "- item", "* item" or "12. item": the item's text after its marker, or npos when the line
// starts no item.
size_t bulletTextStart(const std::string& line, size_t indent) {
    // compare() throws when indent lies past the line's end, so indent must come from
    // leadingSpaces for this line. A line with fewer than two characters left just compares
    // unequal.
    if (line.compare(indent, 2, "- ") == 0 || line.compare(indent, 2, "* ") == 0) {
        return indent + 2;
    }
    // In "12. item" the digits end at 2 and ". " follows, so it is an item; "12.5 m" has no space
    // after the point and stays ordinary text.
    size_t digits = indent;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') {
        digits++;
    }
    if (digits > indent && line.compare(digits, 2, ". ") == 0) {
        // A numbered item keeps its number: the order is part of what it says.
        return indent;
    }
    return std::string::npos;
}

}  // namespace

MarkdownView::MarkdownView(const std::string& markdown) {
    std::istringstream lines(markdown);
    bool inCode = false;
    // An empty code text cannot tell "no line yet" from "one blank line". With this flag a blank
    // line followed by "x" gives "\nx", and the blank line survives.
    bool codeHasLines = false;
    // Whether the last block takes a continuation line (a paragraph or a list item).
    bool open = false;
    for (std::string line; std::getline(lines, line);) {
        // getline splits at the newline only, so text with Windows line ends leaves a carriage
        // return behind.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // Tested ahead of the code branch, or the closing fence would be taken for code. Words
        // after the opening fence are dropped, and a fence left open makes the rest of the text
        // code.
        if (startsWith(trimmed(line), "```")) {
            if (!inCode) {
                blocks.push_back(Block{Kind::CODE, 0, "", {}});
                codeHasLines = false;
            }
            inCode = !inCode;
            open = false;
            continue;
        }
        // The last block is the code block here, because nothing else is added while inCode holds.
        // The raw line is used, so its indentation stays.
        if (inCode) {
            std::string& code = blocks.back().text;
            code += codeHasLines ? "\n" + line : line;
            codeHasLines = true;
            continue;
        }
        std::string text = trimmed(line);
        if (text.empty()) {
            open = false;
            continue;
        }
        // "## Title" gives level 2 and "Title". Without a space after the marks, as in "#tag", the
        // line falls through to the tests below.
        if (text[0] == '#') {
            size_t level = text.find_first_not_of('#');
            if (level != std::string::npos && text[level] == ' ') {
                blocks.push_back(Block{Kind::HEADING, static_cast<int>(level), plainText(trimmed(text.substr(level))), {}});
                open = false;
                continue;
            }
        }
        if (text[0] == '|') {
            // Rows join the table above only while it is open, so a blank line between rows starts
            // a second table.
            if (blocks.empty() || blocks.back().kind != Kind::TABLE || !open) {
                blocks.push_back(Block{Kind::TABLE, 0, "", {}});
            }
            // The separator line is not stored; drawText() takes row 0 for the header.
            if (!isTableSeparator(text)) {
                blocks.back().rows.push_back(tableCells(text));
            }
            open = true;
            continue;
        }
        // Taken from the raw line, since text has lost its indentation. Two spaces make one level:
        // an item indented by 4 gets level 2.
        size_t indent = leadingSpaces(line);
        size_t itemStart = bulletTextStart(line, indent);
        if (itemStart != std::string::npos) {
            blocks.push_back(Block{Kind::BULLET, static_cast<int>(indent / 2), plainText(trimmed(line.substr(itemStart))), {}});
            open = true;
            continue;
        }
        // open is set only after a block was added, so back() has one to return. Text right below
        // a table row is not a continuation and starts a paragraph.
        if (open && (blocks.back().kind == Kind::PARAGRAPH || blocks.back().kind == Kind::BULLET)) {
            blocks.back().text += " " + plainText(text);
            continue;
        }
        blocks.push_back(Block{Kind::PARAGRAPH, 0, plainText(text), {}});
        open = true;
    }
}

std::string MarkdownView::plainText(const std::string& inline_) {
    std::string plain;
    for (size_t i = 0; i < inline_.size(); i++) {
        char c = inline_[i];
        if (c == '`') {
            // Inside code every character is itself.
            size_t close = inline_.find('`', i + 1);
            // A backtick without a partner is kept as an ordinary character.
            if (close != std::string::npos) {
                plain += inline_.substr(i + 1, close - i - 1);
                i = close;
                continue;
            }
        } else if (c == '*' && i + 1 < inline_.size() && inline_[i + 1] == '*') {
            // This step and the loop's own pass over both stars, so "**bold**" gives "bold"; a
            // single star is kept.
            i++;
            continue;
        } else if (c == '[') {
            size_t textEnd = inline_.find("](", i);
            size_t linkEnd = textEnd == std::string::npos ? std::string::npos : inline_.find(')', textEnd);
            if (linkEnd != std::string::npos) {
                // A link keeps its text and drops its target. The text may hold marks of its own,
                // hence the call to itself on the shorter string. A bracket that starts no link is
                // kept.
                plain += plainText(inline_.substr(i + 1, textEnd - i - 1));
                i = linkEnd;
                continue;
            }
        } else if (c == '\\' && i + 1 < inline_.size() && std::ispunct(static_cast<unsigned char>(inline_[i + 1]))) {
            // "\*" gives "*", while a backslash before a letter or a space stays.
            plain += inline_[++i];
            continue;
        }
        plain += c;
    }
    return plain;
}

void MarkdownView::draw(int contentsLevel) {
    const float contentsWidth = 200.0f;
    if (ImGui::BeginChild("contents", ImVec2(contentsWidth, 0.0f), true)) {
        for (size_t i = 0; i < blocks.size(); i++) {
            const Block& block = blocks[i];
            if (block.kind != Kind::HEADING || block.level > contentsLevel) {
                continue;
            }
            // Headings with the same text would otherwise share one Dear ImGui ID.
            ImGui::PushID(static_cast<int>(i));
            // The extra pixel matters at level 1: Indent(0) would mean the style's default indent.
            // Level 3 gives 17 pixels, and Unindent below must take back the same amount.
            ImGui::Indent(static_cast<float>(block.level - 1) * 8.0f + 1.0f);
            if (ImGui::Selectable(block.text.c_str())) {
                scrollTo = static_cast<int>(i);
            }
            ImGui::Unindent(static_cast<float>(block.level - 1) * 8.0f + 1.0f);
            ImGui::PopID();
        }
    }
    // EndChild is due whatever BeginChild returned, so it stands outside the if.
    ImGui::EndChild();
    ImGui::SameLine();
    if (ImGui::BeginChild("text", ImVec2(0.0f, 0.0f), false)) {
        drawText();
    }
    ImGui::EndChild();
}

void MarkdownView::drawText() {
    const ImVec4 headingColour(1.0f, 0.8f, 0.4f, 1.0f);
    const ImVec4 codeColour(0.6f, 0.9f, 0.6f, 1.0f);
    // 0 wraps at the window's right edge; the code case pushes a negative value over it, which
    // turns wrapping off until its pop.
    ImGui::PushTextWrapPos(0.0f);
    for (size_t i = 0; i < blocks.size(); i++) {
        const Block& block = blocks[i];
        switch (block.kind) {
            case Kind::HEADING:
                ImGui::Spacing();
                if (block.level <= 2) {
                    ImGui::Spacing();
                }
                // Done before the heading is drawn, while the cursor is at its top. Clearing
                // scrollTo lets the reader scroll freely from the next frame on.
                if (scrollTo == static_cast<int>(i)) {
                    ImGui::SetScrollHereY(0.0f);
                    scrollTo = -1;
                }
                ImGui::PushStyleColor(ImGuiCol_Text, headingColour);
                ImGui::TextUnformatted(block.text.c_str());
                ImGui::PopStyleColor();
                if (block.level <= 2) {
                    ImGui::Separator();
                }
                break;
            case Kind::PARAGRAPH:
                ImGui::Spacing();
                ImGui::TextUnformatted(block.text.c_str());
                break;
            case Kind::BULLET:
                // The 4 keeps a top-level item from asking for Indent(0); level 2 gives 36 pixels.
                ImGui::Indent(static_cast<float>(block.level) * 16.0f + 4.0f);
                // Bullet stays on its line, so the text follows beside it.
                ImGui::Bullet();
                ImGui::TextUnformatted(block.text.c_str());
                ImGui::Unindent(static_cast<float>(block.level) * 16.0f + 4.0f);
                break;
            case Kind::CODE:
                // As written, never wrapped: a wrapped line of code reads as two.
                ImGui::Spacing();
                ImGui::PushTextWrapPos(-1.0f);
                ImGui::PushStyleColor(ImGuiCol_Text, codeColour);
                ImGui::Indent(12.0f);
                ImGui::TextUnformatted(block.text.c_str());
                ImGui::Unindent(12.0f);
                ImGui::PopStyleColor();
                ImGui::PopTextWrapPos();
                break;
            case Kind::TABLE: {
                // Starts at 1 because BeginTable needs at least one column, and a table with only
                // a separator line has no rows. The widest row sets the count; shorter rows leave
                // their last columns empty.
                size_t columns = 1;
                for (const std::vector<std::string>& row : block.rows) {
                    columns = std::max(columns, row.size());
                }
                ImGui::Spacing();
                // All tables use the name "table", so the block's index tells them apart.
                ImGui::PushID(static_cast<int>(i));
                if (ImGui::BeginTable("table", static_cast<int>(columns), ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg)) {
                    for (size_t row = 0; row < block.rows.size(); row++) {
                        ImGui::TableNextRow();
                        for (size_t column = 0; column < block.rows[row].size(); column++) {
                            ImGui::TableSetColumnIndex(static_cast<int>(column));
                            if (row == 0) {
                                ImGui::PushStyleColor(ImGuiCol_Text, headingColour);
                            }
                            ImGui::TextUnformatted(block.rows[row][column].c_str());
                            if (row == 0) {
                                ImGui::PopStyleColor();
                            }
                        }
                    }
                    // Unlike EndChild, EndTable may be called only when BeginTable returned true.
                    ImGui::EndTable();
                }
                ImGui::PopID();
                break;
            }
        }
    }
    ImGui::PopTextWrapPos();
}
