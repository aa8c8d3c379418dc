#pragma once

#include <string>
#include <vector>

// Which file types the desktop opens with Orvanta, the freedesktop way: each extension stands
// for a MIME type, and a type is ours when `xdg-mime query default TYPE` answers our desktop
// file and the user's mimeapps.list does not remove our association. Taking a type sets our
// desktop file as its default; giving it up takes our entry out of the user's defaults and
// removes our association (else the desktop would still fall back on our desktop file, which
// claims the type), leaving the other programs' entries alone.
struct FileType {
    const char* szExtension;
    const char* szMimeType;
};

inline constexpr const char* kDesktopFileName = "orvanta.desktop";

// The extensions the Files page offers, in its order.
const std::vector<FileType>& AssociableFileTypes();

// The default application of a MIME type, as xdg-mime answers it (empty for none).
std::string MimeDefaultApplication(const std::string& szMimeType);
bool IsAssociated(const std::string& szMimeType);
bool Associate(const std::string& szMimeType);
bool RemoveAssociation(const std::string& szMimeType);

// The user's mimeapps.list ($XDG_CONFIG_HOME, else ~/.config).
std::string MimeAppsListPath();
// The text of a mimeapps.list without szDesktop among the defaults of szMimeType: the desktop
// file is taken out of that entry's list, and an entry left empty goes. Every other line stays.
std::string MimeAppsWithoutDefault(const std::string& szText, const std::string& szMimeType,
                                   const std::string& szDesktop);
// The text with szDesktop added to (bRemoved) or taken from the removed associations of
// szMimeType, in the section "[Removed Associations]", made when missing.
std::string MimeAppsWithRemoval(const std::string& szText, const std::string& szMimeType,
                                const std::string& szDesktop, bool bRemoved);
// Whether the text removes the association of szDesktop with szMimeType.
bool MimeAppsRemoves(const std::string& szText, const std::string& szMimeType,
                     const std::string& szDesktop);
