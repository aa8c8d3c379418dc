/*
 * Checks the text NotesItemText builds for notes items from a dictation record. Each test writes
 * keys into the "file" section of a record in a fresh temporary folder, then compares the text for
 * name, email, the joined details, or the time. The time is passed in as the third argument rather
 * than read from the record.
 */
#include "app/NotesItems.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "runtime/Settings.h"

namespace {

class NotesItemsTest : public ::testing::Test {
protected:
    NotesItemsTest() {
        // mkdtemp fills in the XXXXXX in place, so the template must be a writable array; the
        // destructor removes the folder.
        char szTemplate[] = "/tmp/orvanta-items-XXXXXX";
        szFolder = mkdtemp(szTemplate);
        szDat = szFolder + "/00000001.dat";
    }
    ~NotesItemsTest() override { std::filesystem::remove_all(szFolder); }

    void Write(const char* szKey, const std::string& szValue) {
        SettingsWriteString(szDat, "file", szKey, szValue);
    }

    std::string szFolder;
    std::string szDat;
};

TEST_F(NotesItemsTest, DetailsWithOnlyNameAndPhone) {
    Write("sendername", "Dr Jones");
    Write("phone", "0123 456");
    // Lines are joined with "\n", and the phone line gets a "[phone] " label.
    EXPECT_EQ(NotesItemText(kItemSenderDetails, szDat, ""), "Dr Jones\n[phone] 0123 456");
}

TEST_F(NotesItemsTest, DetailsInTheirOrderSkippingEmptyValues) {
    Write("sendername", "Dr Jones");
    Write("company", "Clinic");
    Write("senderemail", "jones@example.org");
    Write("cell", "077");
    Write("fax", "");
    Write("address1", "1 High St");
    Write("address3", "Town");
    // Empty fax and absent address2 are left out; cell gets a "[cell-pager] " label.
    EXPECT_EQ(NotesItemText(kItemSenderDetails, szDat, ""),
              "Dr Jones\nClinic\njones@example.org\n[cell-pager] 077\n1 High St\nTown");
    EXPECT_EQ(NotesItemText(kItemSenderName, szDat, ""), "Dr Jones");
    EXPECT_EQ(NotesItemText(kItemSenderEmail, szDat, ""), "jones@example.org");
    EXPECT_EQ(NotesItemText(kItemTime, szDat, "0:01:02"), "0:01:02");
}

TEST_F(NotesItemsTest, SenderItemsAreEmptyWithoutADictationAndTextsAreCut) {
    Write("sendername", "Dr Jones");
    // With no record path, sender items are empty while the time still comes through.
    EXPECT_EQ(NotesItemText(kItemSenderName, "", ""), "");
    EXPECT_EQ(NotesItemText(kItemSenderDetails, "", ""), "");
    EXPECT_EQ(NotesItemText(kItemTime, "", "0:00:05"), "0:00:05");
    Write("address1", std::string(200, 'a'));
    Write("address2", std::string(200, 'b'));
    // Uncut, the details would be 8 + 1 + 200 + 1 + 200 = 410 characters; the cut text is 259.
    EXPECT_EQ(NotesItemText(kItemSenderDetails, szDat, "").size(), 259u);
}

}  // namespace
