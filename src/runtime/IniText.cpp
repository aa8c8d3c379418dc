/*
 * Parses the INI text again on every call. Split turns text_ into Line records that hold offsets
 * and views into text_, and FindSection picks the line range of the first matching section. Get
 * reads from those records. Set, DeleteKey and DeleteSection splice text_ at the recorded offsets,
 * so bytes they do not touch stay identical. The records point into text_, so each method splits
 * again rather than reusing records from before an edit.
 */
#include "runtime/IniText.h"

#include <vector>

namespace {

// A fixed set of whitespace characters, so trimming does not depend on the locale.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only ASCII letters are folded; bytes of 0x80 and above must match exactly.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) {
            return false;
        }
    }
    return true;
}

enum class Kind { Other, Section, Key };

struct Line {
    size_t begin = 0;  // first character
    size_t end = 0;    // end of content, before the line break
    size_t next = 0;   // start of the following line
    Kind kind = Kind::Other;
    std::string_view name;   // section or key name, trimmed
    std::string_view value;  // key value, trimmed
};

// Every line gets a record, including blank, comment and unparsed lines (Kind::Other), so the
// offsets cover the whole text and edits can copy around any line.
std::vector<Line> Split(const std::string& text) {
    std::vector<Line> lines;
    size_t pos = 0;
    // A UTF-8 byte order mark belongs to no name.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        pos = 3;
    }
    while (pos < text.size()) {
        Line line;
        line.begin = pos;
        size_t nl = text.find('\n', pos);
        // A last line without a line break gets both end and next at text.size().
        line.next = nl == std::string::npos ? text.size() : nl + 1;
        line.end = nl == std::string::npos ? text.size() : nl;
        // For CRLF text the '\r' is dropped from the content, while next still points past the
        // '\n'.
        if (line.end > line.begin && text[line.end - 1] == '\r') {
            --line.end;
        }
        std::string_view content =
            Trim(std::string_view(text).substr(line.begin, line.end - line.begin));
        // Text after the first ']' is ignored, so "[a] x" names section "a"; a line starting with
        // '[' but lacking ']' stays Other and is never read as a key.
        if (!content.empty() && content.front() == '[') {
            size_t close = content.find(']');
            if (close != std::string_view::npos) {
                line.kind = Kind::Section;
                line.name = Trim(content.substr(1, close - 1));
            }
        } else if (!content.empty() && content.front() != ';') {
            // Splits at the first '=', so "a=b=c" has name "a" and value "b=c".
            size_t eq = content.find('=');
            if (eq != std::string_view::npos) {
                line.kind = Kind::Key;
                line.name = Trim(content.substr(0, eq));
                line.value = Trim(content.substr(eq + 1));
            }
        }
        lines.push_back(line);
        pos = line.next;
    }
    return lines;
}

// The range [first, last) of line indexes of the first section named `section`, header
// included; first == lines.size() when there is none.
std::pair<size_t, size_t> FindSection(const std::vector<Line>& lines, std::string_view section) {
    // The range always starts at a header, so keys above the first section are never searched.
    // When the section is missing, first equals last, so loops from first + 1 to last do not run.
    size_t first = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == Kind::Section && SameName(lines[i].name, section)) {
            first = i;
            break;
        }
    }
    if (first == lines.size()) {
        return {first, first};
    }
    size_t last = first + 1;
    // The section ends at the next header of any name, so a later section with the same name is
    // never searched.
    while (last < lines.size() && lines[last].kind != Kind::Section) {
        ++last;
    }
    return {first, last};
}

// The line break style comes from the first line break in the text; text without one gets "\n".
const char* LineBreak(const std::string& text) {
    size_t nl = text.find('\n');
    return (nl != std::string::npos && nl > 0 && text[nl - 1] == '\r') ? "\r\n" : "\n";
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

// Trim(section) == section rejects surrounding whitespace that Split would strip, since the name
// would then read back differently.
bool IniText::ValidSection(std::string_view section) {
    return !section.empty() && !HasLineBreak(section) &&
           section.find(']') == std::string_view::npos && Trim(section) == section;
}

bool IniText::ValidKey(std::string_view key) {
    // A key starting with ';' would read back as a comment, and one starting with '[' as a header
    // or an ignored line.
    return !key.empty() && !HasLineBreak(key) && key.find('=') == std::string_view::npos &&
           key.front() != ';' && key.front() != '[' && Trim(key) == key;
}

bool IniText::ValidValue(std::string_view value) {
    return !HasLineBreak(value);
}

std::optional<std::string> IniText::Get(std::string_view section, std::string_view key) const {
    std::vector<Line> lines = Split(text_);
    auto [first, last] = FindSection(lines, section);
    for (size_t i = first + 1; i < last; ++i) {
        if (lines[i].kind == Kind::Key && SameName(lines[i].name, key)) {
            return std::string(lines[i].value);
        }
    }
    return std::nullopt;
}

bool IniText::Set(std::string_view section, std::string_view key, std::string_view value) {
    if (!ValidSection(section) || !ValidKey(key) || !ValidValue(value)) {
        return false;
    }
    std::vector<Line> lines = Split(text_);
    const char* br = LineBreak(text_);
    auto [first, last] = FindSection(lines, section);
    if (first == lines.size()) {
        std::string added;
        // Text "a=1" without a final break becomes "a=1\n[s]\nk=v\n", so the header never joins
        // the old last line.
        if (!text_.empty() && text_.back() != '\n') {
            added += br;
        }
        added.append("[").append(section).append("]").append(br);
        added.append(key).append("=").append(value).append(br);
        text_ += added;
        return true;
    }
    for (size_t i = first + 1; i < last; ++i) {
        if (lines[i].kind == Kind::Key && SameName(lines[i].name, key)) {
            // Keep the key as the file spells it.
            std::string replaced(lines[i].name);
            replaced.append("=").append(value);
            // The range ends before the line break, so the break is kept; leading whitespace and
            // spaces around '=' are replaced, so "  Key = old" becomes "Key=new".
            text_.replace(lines[i].begin, lines[i].end - lines[i].begin, replaced);
            return true;
        }
    }
    // After the section's last non-blank line.
    size_t after = first;
    for (size_t i = first + 1; i < last; ++i) {
        if (!Trim(std::string_view(text_).substr(lines[i].begin, lines[i].end - lines[i].begin))
                 .empty()) {
            after = i;
        }
    }
    std::string added;
    size_t at = lines[after].next;
    // When the line at `after` is the last line of the text and has no break, a break is added
    // first.
    if (at == 0 || text_[at - 1] != '\n') {  // last line of the text, no line break yet
        added += br;
    }
    added.append(key).append("=").append(value).append(br);
    text_.insert(at, added);
    return true;
}

void IniText::DeleteKey(std::string_view section, std::string_view key) {
    // Copies the text between matching lines and drops each whole line, break included. copied
    // stays 0 only when nothing matched, because a matched line always follows its header.
    std::vector<Line> lines = Split(text_);
    auto [first, last] = FindSection(lines, section);
    std::string result;
    size_t copied = 0;
    for (size_t i = first + 1; i < last; ++i) {
        if (lines[i].kind == Kind::Key && SameName(lines[i].name, key)) {
            result.append(text_, copied, lines[i].begin - copied);
            copied = lines[i].next;
        }
    }
    if (copied != 0) {
        result.append(text_, copied, std::string::npos);
        text_ = std::move(result);
    }
}

// Walks only the headers. `removing` tells whether the current section matches. At the first
// header of a matching run, the text up to that header is copied. At the next header that does not
// match, copying resumes from it. Adjacent matching sections are therefore removed in one cut, and
// keys above the first section are kept.
void IniText::DeleteSection(std::string_view section) {
    std::vector<Line> lines = Split(text_);
    std::string result;
    size_t copied = 0;
    bool removing = false;
    bool removed = false;
    for (const Line& line : lines) {
        if (line.kind == Kind::Section) {
            bool match = SameName(line.name, section);
            if (match && !removing) {
                result.append(text_, copied, line.begin - copied);
                removed = true;
            } else if (!match && removing) {
                copied = line.begin;
            }
            removing = match;
        }
    }
    // The text ends inside a matching section, so nothing after the cut is copied.
    if (removing) {
        copied = text_.size();
    }
    if (removed) {
        result.append(text_, copied, std::string::npos);
        text_ = std::move(result);
    }
}
