#pragma once

#include <string>
#include <string_view>

// Texts in records and notes come from Windows recorders as often as from this program. A text
// that is valid UTF-8 is taken as it is; any other is read as Windows-1252, so that names and
// notes typed on such recorders show their accented letters instead of replacement marks.
bool IsValidUtf8(std::string_view text);
std::string Windows1252ToUtf8(std::string_view text);
std::string TextFromRecordBytes(std::string_view bytes);

// Shortens text to at most limit bytes without leaving a broken UTF-8 sequence at its end.
std::string CutUtf8(std::string_view text, size_t limit);

// ASCII case-insensitive comparison, as the list and the path matches use it.
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);
