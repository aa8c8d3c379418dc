/*
 * Splits and joins path strings: NameStart finds where the file name begins, ExtensionStart finds
 * the last '.' inside that name, and each public function slices the path with these two indexes.
 * Every result goes through Cut, so no returned path is longer than kMaxPath.
 */
#include "runtime/FilePaths.h"

#include "runtime/DebugLog.h"

namespace {

// A 300-character path comes back as its first 259 characters; the trace shows only the first 60.
std::string Cut(std::string path) {
    if (path.size() > kMaxPath) {
        DebugTrace("FilePaths path too long: %.60s...", path.c_str());
        path.resize(kMaxPath);
    }
    return path;
}

// Index just after the last separator (0 when there is none).
size_t NameStart(std::string_view path) {
    size_t i = path.size();
    while (i > 0 && !IsPathSeparator(path[i - 1])) {
        --i;
    }
    return i;
}

// Index of the last '.' in the file name, or npos.
size_t ExtensionStart(std::string_view path) {
    size_t name = NameStart(path);
    // A '.' before the name start belongs to a folder: for "a.b/c", rfind gives 1 but the name
    // starts at 4, so there is no extension.
    size_t dot = path.rfind('.');
    return dot == std::string_view::npos || dot < name ? std::string_view::npos : dot;
}

}  // namespace

bool IsPathSeparator(char c) {
    return c == '/' || c == '\\';
}

std::string _ApplyNewFileExtension(std::string_view path, std::string_view extension) {
    size_t dot = ExtensionStart(path);
    // The last '.' is at the name start only when it is the name's only '.', as in "dir/.bashrc",
    // which is returned unchanged.
    if (dot == std::string_view::npos || dot == NameStart(path)) {
        return Cut(std::string(path));
    }
    std::string result(path.substr(0, dot));
    result += extension;
    return Cut(std::move(result));
}

std::string _GetFolderFromPath(std::string_view path) {
    size_t name = NameStart(path);
    if (name == 0) {
        return {};
    }
    // Keeps the root for "/x", which would otherwise give the empty text before index 0.
    if (name == 1 && path[0] == '/') {
        return "/";
    }
    // name - 1 drops the separator itself: "a/b/c.txt" gives "a/b".
    return Cut(std::string(path.substr(0, name - 1)));
}

std::string _GetFileFromPath(std::string_view path) {
    return Cut(std::string(path.substr(NameStart(path))));
}

std::string _GetFileExtension(std::string_view path) {
    size_t dot = ExtensionStart(path);
    return dot == std::string_view::npos ? std::string() : Cut(std::string(path.substr(dot)));
}

std::string _GetFileTitle(std::string_view path) {
    size_t name = NameStart(path);
    size_t dot = ExtensionStart(path);
    size_t end = dot == std::string_view::npos ? path.size() : dot;
    // For "a/b.tar.gz", name is 2 and dot is 7, so the title is "b.tar".
    return Cut(std::string(path.substr(name, end - name)));
}

std::string FilePathCat(std::string_view folder, std::string_view name) {
    return FilePathCatSuffix(folder, name, {});
}

std::string FilePathCatSuffix(std::string_view folder, std::string_view name,
                              std::string_view suffix) {
    std::string result(folder);
    // A folder ending in '\\' keeps that separator and gets no '/' added.
    if (!result.empty() && !IsPathSeparator(result.back())) {
        result += '/';
    }
    result += name;
    result += suffix;
    return Cut(std::move(result));
}
