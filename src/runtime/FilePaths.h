#pragma once

#include <string>
#include <string_view>

// Path helpers. Both '\\' and '/' count as folder separators (paths may come from Windows
// recorders and records); joins use '/'. Every result is cut at 259 characters, the width of
// the 260-byte path fields of records and queues ("path too long" in the trace); callers treat
// such a path like any other file that cannot be opened.

inline constexpr size_t kMaxPath = 259;

bool IsPathSeparator(char c);

// Everything from the last '.' of the file name replaced by `extension` (given with its '.').
// A name without a '.', or whose only '.' is its first character, is answered unchanged.
std::string _ApplyNewFileExtension(std::string_view path, std::string_view extension);
// The text before the last separator; empty when there is none ("/" for a file in the root).
std::string _GetFolderFromPath(std::string_view path);
// The text after the last separator (the whole path when there is none).
std::string _GetFileFromPath(std::string_view path);
// The last '.' of the file name and what follows it; empty when the name has no '.'.
std::string _GetFileExtension(std::string_view path);
// The file name without its folder and without its last extension.
std::string _GetFileTitle(std::string_view path);
// folder + '/' + name; no separator is added when the folder is empty or already ends in one.
std::string FilePathCat(std::string_view folder, std::string_view name);
// FilePathCat, then `suffix` appended directly (a base name plus an extension).
std::string FilePathCatSuffix(std::string_view folder, std::string_view name,
                              std::string_view suffix);
