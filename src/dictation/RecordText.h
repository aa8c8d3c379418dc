#pragma once

#include <string>
#include <string_view>

// Texts in records and notes come from Windows recorders as often as from this program. A text
// that is valid UTF-8 is taken as it is; any other is read as Windows-1252, so that names and
// notes typed on such recorders show their accented letters instead of replacement marks.
bool IsValidUtf8(std::string_view text);
std::string Windows1252ToUtf8(std::string_view text);
std::string TextFromRecordBytes(std::string_view bytes);

// The reverse, for texts that go back to those recorders. false when text is not valid UTF-8 or
// holds a character that Windows-1252 has no byte for; out is then left as it was.
bool Utf8ToWindows1252(std::string_view text, std::string& out);
// The bytes that carry a text in a container, at most limit of them: Windows-1252 where the text
// fits it, so the recorders' side shows it right; UTF-8 for any other text, and for one whose
// Windows-1252 bytes would pass for UTF-8. Either way TextFromRecordBytes reads the text back,
// cut where the limit falls. Bytes that are not valid UTF-8 are Windows-1252 already and stay.
std::string RecordBytesFromText(std::string_view text, size_t limit = std::string::npos);

// Shortens text to at most limit bytes without leaving a broken UTF-8 sequence at its end.
std::string CutUtf8(std::string_view text, size_t limit);

// ASCII case-insensitive comparison, as the list and the path matches use it.
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);
