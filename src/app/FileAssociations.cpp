#include "app/FileAssociations.h"

#include <QDir>
#include <QProcess>
#include <QSaveFile>
#include <fstream>
#include <sstream>

namespace {

constexpr int kXdgMimeTimeoutMs = 10000;

// Runs xdg-mime with these arguments; its first line of output when it ended well.
bool RunXdgMime(const QStringList& arguments, std::string* pOutput = nullptr) {
    QProcess process;
    process.start(QStringLiteral("xdg-mime"), arguments);
    if (!process.waitForFinished(kXdgMimeTimeoutMs) ||
        process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return false;
    }
    if (pOutput) {
        const QString text = QString::fromUtf8(process.readAllStandardOutput());
        *pOutput = text.section(QLatin1Char('\n'), 0, 0).trimmed().toStdString();
    }
    return true;
}

// The desktop files of an entry's value, "a.desktop;b.desktop;", without szDesktop.
std::string WithoutDesktop(const std::string& szValue, const std::string& szDesktop) {
    std::string szRest;
    std::istringstream items(szValue);
    std::string szItem;
    while (std::getline(items, szItem, ';')) {
        if (!szItem.empty() && szItem != szDesktop) {
            szRest += szItem + ";";
        }
    }
    return szRest;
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
    return types;
}

std::string MimeDefaultApplication(const std::string& szMimeType) {
    std::string szDesktop;
    RunXdgMime(
        {QStringLiteral("query"), QStringLiteral("default"), QString::fromStdString(szMimeType)},
        &szDesktop);
    return szDesktop;
}

bool IsAssociated(const std::string& szMimeType) {
    return MimeDefaultApplication(szMimeType) == kDesktopFileName;
}

bool Associate(const std::string& szMimeType) {
    return RunXdgMime({QStringLiteral("default"), QString::fromLatin1(kDesktopFileName),
                       QString::fromStdString(szMimeType)});
}

std::string MimeAppsListPath() {
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString folder =
        configHome.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : configHome;
    return (folder + QStringLiteral("/mimeapps.list")).toStdString();
}

std::string MimeAppsWithoutDefault(const std::string& szText, const std::string& szMimeType,
                                   const std::string& szDesktop) {
    std::string szResult;
    std::istringstream lines(szText);
    std::string szLine;
    bool bDefaults = false;
    while (std::getline(lines, szLine)) {
        if (szLine.starts_with('[')) {
            bDefaults = szLine == "[Default Applications]";
        } else if (bDefaults && szLine.starts_with(szMimeType + "=")) {
            const std::string szRest =
                WithoutDesktop(szLine.substr(szMimeType.size() + 1), szDesktop);
            if (szRest.empty()) {
                continue;
            }
            szLine = szMimeType + "=" + szRest;
        }
        szResult += szLine + "\n";
    }
    return szResult;
}

bool RemoveAssociation(const std::string& szMimeType) {
    const std::string szPath = MimeAppsListPath();
    std::ifstream in(szPath);
    if (!in) {
        return true;
    }
    const std::string szText{std::istreambuf_iterator<char>(in), {}};
    const std::string szNew = MimeAppsWithoutDefault(szText, szMimeType, kDesktopFileName);
    if (szNew == szText) {
        return true;
    }
    QSaveFile file(QString::fromStdString(szPath));
    return file.open(QIODevice::WriteOnly) &&
           file.write(szNew.data(), qint64(szNew.size())) == qint64(szNew.size()) && file.commit();
}
