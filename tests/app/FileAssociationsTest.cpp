#include "app/FileAssociations.h"

#include <gtest/gtest.h>

#include <QMimeDatabase>
#include <map>
#include <string>
#include <vector>

#include "loading/LoadListItem.h"

namespace {

// Every file the loader takes can be handed to Orvanta by the desktop, each extension once, and
// nothing the loader would refuse is offered.
TEST(AssociableFileTypes, AreTheFilesTheLoaderTakes) {
    std::map<std::string, int> offered;
    for (const FileType& type : AssociableFileTypes()) {
        ++offered[type.szExtension];
        EXPECT_TRUE(IsLoadableFile(std::string("dictation") + type.szExtension))
            << type.szExtension;
    }
    std::vector<std::string> loadable = {".dct"};
    for (const char* szExtension : kLoadAudioExtensions) {
        loadable.push_back(std::string(".") + szExtension);
    }
    for (const std::string& szExtension : loadable) {
        EXPECT_EQ(offered[szExtension], 1) << szExtension;
    }
    EXPECT_EQ(offered.size(), loadable.size());
}

// The desktop looks up the default program of the type it gives a file; a type it never gives
// files of that extension (an alias, a near miss) would be taken but never asked for.
TEST(AssociableFileTypes, AreTheTypesTheDesktopGivesTheirExtensions) {
    const QMimeDatabase database;
    ASSERT_FALSE(database.mimeTypesForFileName(QStringLiteral("dictation.wav")).isEmpty())
        << "the desktop's shared MIME database is missing";
    for (const FileType& type : AssociableFileTypes()) {
        QStringList known;
        for (const QMimeType& mimeType : database.mimeTypesForFileName(
                 QStringLiteral("dictation") + QString::fromLatin1(type.szExtension))) {
            known << mimeType.name();
        }
        // Empty: the database does not know the extension, and the name is one of our own.
        EXPECT_TRUE(known.isEmpty() || known.contains(QString::fromLatin1(type.szMimeType)))
            << type.szExtension << " is " << known.join(QLatin1Char(' ')).toStdString();
    }
}

}  // namespace
