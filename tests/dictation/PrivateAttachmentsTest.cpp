// An attachment kept beside a dictation is as confidential as the dictation; a copy the typist
// saves elsewhere is hers to share, and keeps her umask.
#include <gtest/gtest.h>

#include <string>

#include "dictation/Attachments.h"
#include "runtime/DataFolderEnv.h"
#include "runtime/FileHelpers.h"
#include "runtime/FileModes.h"
#include "runtime/Settings.h"
#include "runtime/TempFolder.h"

namespace {

TEST(PrivateAttachments, KeptCopiesArePrivateAndSavedCopiesKeepTheUmask) {
    ScopedUmask mask(022);
    DataFolderEnv env;
    TempFolder elsewhere;
    const std::string szDat = CurrentFolder() + "/00000001.dat";
    ASSERT_TRUE(SettingsWriteString(szDat, "file", "name", "Letter"));
    const std::string szSource = elsewhere / "letter.doc";
    ASSERT_TRUE(FileWriteText(szSource, "Dear Sir"));
    ASSERT_EQ(FileMode(szSource), 0644u);

    ASSERT_EQ(AddAttachment(szDat, szSource), AttachResult::Added);
    const std::string szKept = AttachmentFile(szDat, AttachmentNames(szDat).at(0));
    ASSERT_EQ(ReadText(szKept), "Dear Sir");
    EXPECT_EQ(NotPrivate(env.data()), std::vector<std::string>{});

    const std::string szSaved = elsewhere / "saved letter.doc";
    ASSERT_TRUE(SaveAttachmentCopy(szKept, szSaved));
    EXPECT_EQ(ReadText(szSaved), "Dear Sir");
    EXPECT_EQ(FileMode(szSaved), 0644u);
}

}  // namespace
