#pragma once

#include <optional>
#include <string>
#include <string_view>

// The text of one INI file, read and edited with the private-profile rules of Windows:
// - a section starts at a line "[name]"; keys are lines "name=value" below it;
// - whitespace around section names, key names and values is ignored;
// - lines beginning with ';', lines without '=' and keys before the first section are ignored;
// - section and key names are compared without regard to (ASCII) case;
// - the first section of a name counts, and within it the first key of a name.
// Edits keep every other line as it was (comments, order, line endings).
class IniText {
public:
    IniText() = default;
    explicit IniText(std::string text) : text_(std::move(text)) {}

    const std::string& Text() const { return text_; }

    // The value, or nullopt when the section or key is missing. Not cut.
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;

    // Sets a value: replaces the first key of the first section of that name, else appends the
    // key after the section's last line, else appends the section at the end of the text.
    // Answers false (text unchanged) when a name or the value cannot be stored as one line:
    // a line break anywhere, an empty name, '=' in a key, ']' in a section name, or a name
    // that would read back differently (beginning with ';' or '[', surrounding whitespace).
    bool Set(std::string_view section, std::string_view key, std::string_view value);

    // Removes every line of that key in the first section of that name.
    void DeleteKey(std::string_view section, std::string_view key);
    // Removes every section of that name with all its lines.
    void DeleteSection(std::string_view section);

    // Name checks used by Set (exposed for the settings functions).
    static bool ValidSection(std::string_view section);
    static bool ValidKey(std::string_view key);
    static bool ValidValue(std::string_view value);

private:
    std::string text_;
};
