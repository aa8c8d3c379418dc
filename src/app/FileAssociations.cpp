/*
 * Decides and changes whether the desktop opens each audio type with Orvanta, by asking xdg-mime
 * for a type's default and by editing the user's mimeapps.list as text. Every list edit goes
 * through MimeAppsEdited, which walks the text line by line and lets a callback rewrite the entry
 * of one type in one section; the public helpers choose the section and the callback. Associate
 * sets the default through xdg-mime and then drops our removal, while RemoveAssociation drops our
 * default and adds a removal. Both write the file only when its text changed, replacing it whole.
 */
#include "app/FileAssociations.h"

#include <QDir>
#include <QProcess>
#include <QSaveFile>
#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

// Ten seconds; a run still going by then counts as failed.
constexpr int kXdgMimeTimeoutMs = 10000;

// Runs xdg-mime with these arguments; its first line of output when it ended well.
bool RunXdgMime(const QStringList& arguments, std::string* pOutput = nullptr) {
    QProcess process;
    process.start(QStringLiteral("xdg-mime"), arguments);
    // A failed start, a timeout, a crash or a non-zero exit all give false, and the output is then
    // left untouched.
    if (!process.waitForFinished(kXdgMimeTimeoutMs) ||
        process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return false;
    }
    if (pOutput) {
        // Only the first line is kept, trimmed; for "query default" that is a desktop file name,
        // or empty when there is none.
        const QString text = QString::fromUtf8(process.readAllStandardOutput());
        *pOutput = text.section(QLatin1Char('\n'), 0, 0).trimmed().toStdString();
    }
    return true;
}

// The desktop files of an entry's value, "a.desktop;b.desktop;".
std::vector<std::string> DesktopList(const std::string& szValue) {
    // Empty items are skipped, so doubled or trailing separators add nothing:
    // "a.desktop;;b.desktop;" gives two items.
    std::vector<std::string> list;
    std::istringstream items(szValue);
    std::string szItem;
    while (std::getline(items, szItem, ';')) {
        if (!szItem.empty()) {
            list.push_back(szItem);
        }
    }
    return list;
}

std::string DesktopValue(const std::vector<std::string>& list) {
    // Every item gets its own trailing ';'; an empty list gives an empty string.
    std::string szValue;
    for (const std::string& szItem : list) {
        szValue += szItem + ";";
    }
    return szValue;
}

std::vector<std::string> Without(std::vector<std::string> list, const std::string& szDesktop) {
    // Removes every copy of the name, not only the first.
    list.erase(std::remove(list.begin(), list.end(), szDesktop), list.end());
    return list;
}

std::vector<std::string> With(std::vector<std::string> list, const std::string& szDesktop) {
    // Appends only when absent, so adding twice leaves one copy.
    if (std::find(list.begin(), list.end(), szDesktop) == list.end()) {
        list.push_back(szDesktop);
    }
    return list;
}

using DesktopEdit = std::function<std::vector<std::string>(std::vector<std::string>)>;

// The text with the type's entry in the section changed by edit. Only a changed entry is
// written again; one left empty goes, and a missing one (with its section) is added.
std::string MimeAppsEdited(const std::string& szText, const std::string& szSection,
                           const std::string& szMimeType, const DesktopEdit& edit) {
    std::string szResult;
    std::istringstream lines(szText);
    std::string szLine;
    bool bInSection = false;
    bool bSeen = false;
    // What edit makes of an empty list is what a missing entry would become; among the edits here
    // only With gives a non-empty one, so removing or reading never creates an entry or a section.
    const std::vector<std::string> added = edit({});
    // Runs at each section header and at the end: if the section just left was ours and had no
    // entry, the new entry is written at its end, before the next header. bSeen turns true then,
    // so a second section of the same name gets nothing and none is appended after the loop.
    const auto addMissing = [&] {
        if (bInSection && !bSeen && !added.empty()) {
            szResult += szMimeType + "=" + DesktopValue(added) + "\n";
        }
        bSeen = bSeen || bInSection;
    };
    while (std::getline(lines, szLine)) {
        // Any line starting with '[' ends the current section; the header must match exactly,
        // spaces included.
        if (szLine.starts_with('[')) {
            addMissing();
            bInSection = szLine == "[" + szSection + "]";
        } else if (bInSection && szLine.starts_with(szMimeType + "=")) {
            bSeen = true;
            const std::vector<std::string> old = DesktopList(szLine.substr(szMimeType.size() + 1));
            const std::vector<std::string> edited = edit(old);
            // An emptied entry is dropped: no line is written for it.
            if (edited.empty()) {
                continue;
            }
            // An unchanged list keeps its original line as it was, e.g. one without a trailing
            // ';', so a text needing no change comes back equal to the input.
            if (edited != old) {
                szLine = szMimeType + "=" + DesktopValue(edited);
            }
        }
        // Each kept line is written back with '\n', the last line included.
        szResult += szLine + "\n";
    }
    addMissing();
    // No section of that name at all: it is appended with the new entry. Empty text with
    // "orvanta.desktop" added for audio/ogg gives "[Removed
    // Associations]\naudio/ogg=orvanta.desktop;\n".
    if (!bSeen && !added.empty()) {
        szResult += "[" + szSection + "]\n" + szMimeType + "=" + DesktopValue(added) + "\n";
    }
    return szResult;
}

std::string ReadMimeAppsList() {
    // A missing or unreadable file reads as empty text, so an adding edit then creates the whole
    // file.
    std::ifstream in(MimeAppsListPath());
    return {std::istreambuf_iterator<char>(in), {}};
}

bool WriteMimeAppsList(const std::string& szText) {
    // QSaveFile writes to a temporary file and replaces the list only on commit, so a short write
    // leaves the old file as it was.
    QSaveFile file(QString::fromStdString(MimeAppsListPath()));
    return file.open(QIODevice::WriteOnly) &&
           file.write(szText.data(), qint64(szText.size())) == qint64(szText.size()) &&
           file.commit();
}

}  // namespace

const std::vector<FileType>& AssociableFileTypes() {
    // The shared-mime-info names where the distribution has one, names of our own elsewhere.
    // A name is the one the desktop gives a file of that extension, though it says "video":
    // phones record voice into .3gp and browsers into .webm.
    static const std::vector<FileType> types = {{".aif", "audio/x-aiff"},
                                                {".au", "audio/basic"},
                                                {".aac", "audio/aac"},
                                                {".asf", "application/vnd.ms-asf"},
                                                {".dct", "application/x-orvanta-dictation"},
                                                {".dss", "audio/x-dss"},
                                                {".dvf", "audio/x-dvf"},
                                                {".flac", "audio/flac"},
                                                {".mp3", "audio/mpeg"},
                                                {".msv", "audio/x-msv"},
                                                {".mp2", "audio/mp2"},
                                                {".mpga", "audio/mpeg"},
                                                {".ogg", "audio/ogg"},
                                                {".ra", "audio/vnd.rn-realaudio"},
                                                {".ram", "application/ram"},
                                                {".rm", "application/vnd.rn-realmedia"},
                                                {".sri", "audio/x-sri"},
                                                {".vox", "audio/x-vox"},
                                                {".wma", "audio/x-ms-wma"},
                                                {".wav", "audio/x-wav"},
                                                {".m4a", "audio/mp4"},
                                                {".opus", "audio/x-opus+ogg"},
                                                {".amr", "audio/AMR"},
                                                {".3gp", "video/3gpp"},
                                                {".webm", "video/webm"},
                                                {".caf", "audio/x-caf"}};
    // Built once on first call; the returned reference lasts for the rest of the program.
    return types;
}

// An xdg-mime failure leaves the answer empty, the same as no default.
std::string MimeDefaultApplication(const std::string& szMimeType) {
    std::string szDesktop;
    RunXdgMime(
        {QStringLiteral("query"), QStringLiteral("default"), QString::fromStdString(szMimeType)},
        &szDesktop);
    return szDesktop;
}

// xdg-mime falls back on the desktop files that claim a type, and knows no removed
// associations: a type we gave up stays given up only through our own look at them.
bool IsAssociated(const std::string& szMimeType) {
    return MimeDefaultApplication(szMimeType) == kDesktopFileName &&
           !MimeAppsRemoves(ReadMimeAppsList(), szMimeType, kDesktopFileName);
}

bool Associate(const std::string& szMimeType) {
    // When xdg-mime fails the list is not touched, so an earlier removal of ours stays.
    if (!RunXdgMime({QStringLiteral("default"), QString::fromLatin1(kDesktopFileName),
                     QString::fromStdString(szMimeType)})) {
        return false;
    }
    const std::string szText = ReadMimeAppsList();
    // xdg-mime only sets the default; a removal written earlier would still make IsAssociated say
    // no, so it is taken out here.
    const std::string szNew = MimeAppsWithRemoval(szText, szMimeType, kDesktopFileName, false);
    // A failed write makes the call fail although xdg-mime already set the default.
    return szNew == szText || WriteMimeAppsList(szNew);
}

std::string MimeAppsListPath() {
    // An unset or empty XDG_CONFIG_HOME falls back on ~/.config; no folder is made here.
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString folder =
        configHome.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : configHome;
    return (folder + QStringLiteral("/mimeapps.list")).toStdString();
}

std::string MimeAppsWithoutDefault(const std::string& szText, const std::string& szMimeType,
                                   const std::string& szDesktop) {
    return MimeAppsEdited(szText, "Default Applications", szMimeType,
                          [&](std::vector<std::string> list) { return Without(list, szDesktop); });
}

std::string MimeAppsWithRemoval(const std::string& szText, const std::string& szMimeType,
                                const std::string& szDesktop, bool bRemoved) {
    return MimeAppsEdited(szText, "Removed Associations", szMimeType,
                          [&](std::vector<std::string> list) {
                              return bRemoved ? With(list, szDesktop) : Without(list, szDesktop);
                          });
}

bool MimeAppsRemoves(const std::string& szText, const std::string& szMimeType,
                     const std::string& szDesktop) {
    bool bRemoves = false;
    // MimeAppsEdited runs only for its walk: the callback sees each entry of the type in that
    // section, notes whether ours is listed, and returns the list unchanged; the text it builds is
    // dropped.
    MimeAppsEdited(szText, "Removed Associations", szMimeType, [&](std::vector<std::string> list) {
        bRemoves = bRemoves || std::find(list.begin(), list.end(), szDesktop) != list.end();
        return list;
    });
    return bRemoves;
}

bool RemoveAssociation(const std::string& szMimeType) {
    const std::string szText = ReadMimeAppsList();
    // Our default goes first, then our removal is added; both edits work on the same text, so
    // there is one read and at most one write.
    const std::string szNew =
        MimeAppsWithRemoval(MimeAppsWithoutDefault(szText, szMimeType, kDesktopFileName),
                            szMimeType, kDesktopFileName, true);
    return szNew == szText || WriteMimeAppsList(szNew);
}
