/*
 * Tests how a Word document is made for a dictation record. WordTemplateExpand fills each %field%
 * in a template path from a pad of <name>value entries and asks a callback for any field the pad
 * lacks. WordDocumentPath names the document after the record it sits beside. WordDocumentPrepare
 * combines both: it copies the template once and lists the copy as an attachment in the record's
 * settings. The fixture builds a temporary folder that holds a record and one matching template.
 */
#include "app/WordDocument.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/DataFolders.h"
#include "runtime/FileModes.h"
#include "runtime/ScopedEnv.h"
#include "runtime/Settings.h"

namespace {

TEST(WordTemplateExpand, FieldsTakeThePadTextOrAsk) {
    struct Case {
        const char* szTemplate;
        const char* szPad;
        const char* szExpected;
        std::vector<std::string> asked;
    };
    // In the expected results, a pad value runs up to the next '<' or the end of the pad, so
    // "Smith and Sons" is kept whole. A lone '%' as in "100%" stays literal, and "%%" looks up the
    // empty name written as "<>".
    const Case cases[] = {
        {"/t/Letter %client%.odt", "<client>Smith<date>1 May", "/t/Letter Smith.odt", {}},
        {"/t/%client%-%date%.odt", "x <date>1 May<client>Smith", "/t/Smith-1 May.odt", {}},
        {"/t/%client%.odt", "<client>Smith and Sons", "/t/Smith and Sons.odt", {}},
        {"/t/%ref%.odt", "<client>Smith<", "/t/asked ref.odt", {"ref"}},
        {"/t/%client%%ref%.odt", "", "/t/asked clientasked ref.odt", {"client", "ref"}},
        {"/t/plain.odt", "<client>Smith", "/t/plain.odt", {}},
        {"/t/100%.odt", "", "/t/100%.odt", {}},
        {"/t/%%.odt", "<>empty name<", "/t/empty name.odt", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> asked;
        // Records every field it is asked for, in order, so each case can check that only fields
        // missing from the pad reach the callback.
        auto ask = [&](const std::string& szField) -> std::optional<std::string> {
            asked.push_back(szField);
            return "asked " + szField;
        };
        EXPECT_EQ(WordTemplateExpand(c.szTemplate, c.szPad, ask), c.szExpected) << c.szTemplate;
        EXPECT_EQ(asked, c.asked) << c.szTemplate;
    }
}

TEST(WordTemplateExpand, LongFieldTextIsCutAndCancelStops) {
    std::string szPad = "<client>" + std::string(300, 's');
    // Fails the test if called, since the pad already holds the only field.
    auto never = [](const std::string&) -> std::optional<std::string> {
        ADD_FAILURE();
        return "";
    };
    // The 300-character value is expected back cut to 259 characters.
    EXPECT_EQ(WordTemplateExpand("%client%", szPad, never), std::string(259, 's'));
    auto cancel = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
    // Returning nullopt from the callback makes the whole expansion nullopt, not a partial path.
    EXPECT_EQ(WordTemplateExpand("/t/%client%.odt", "", cancel), std::nullopt);
}

TEST(WordDocumentPath, BesideTheRecordAfterItsBaseName) {
    // The record's ".dat" extension is dropped and the template's file name is appended directly
    // after "00000012".
    EXPECT_EQ(WordDocumentPath("/d/Current/00000012.dat", "/t/Letter Smith.odt"),
              "/d/Current/00000012Letter Smith.odt");
}

}  // namespace

namespace {

class WordDocumentPrepareTest : public ::testing::Test {
protected:
    WordDocumentPrepareTest() {
        // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array rather
        // than a literal.
        char szTemplate[] = "/tmp/orvanta-word-XXXXXX";
        folder = mkdtemp(szTemplate);
        std::filesystem::create_directories(folder / "Current");
        std::filesystem::create_directories(folder / "templates");
        szDat = (folder / "Current" / "00000003.dat").string();
        // Writes a setting so the record file exists before any preparation runs.
        SettingsWriteString(szDat, "file", "name", "Letter");
        std::ofstream(folder / "templates" / "Letter Smith.odt") << "template";
    }
    ~WordDocumentPrepareTest() override { std::filesystem::remove_all(folder); }

    // Fails the test if called, since every pad given with it supplies each field.
    static std::optional<std::string> NoQuestions(const std::string&) {
        ADD_FAILURE();
        return std::nullopt;
    }

    std::filesystem::path folder;
    std::string szDat;
};

TEST_F(WordDocumentPrepareTest, SecondOpenFindsTheDocumentWithoutCopyingAgain) {
    std::string szTemplate = (folder / "templates" / "Letter %client%.odt").string();
    WordPrepared first = WordDocumentPrepare(szDat, szTemplate, "<client>Smith<", NoQuestions);
    ASSERT_EQ(first.result, WordPrepare::Ready);
    EXPECT_TRUE(first.bCreated);
    EXPECT_EQ(first.szDocument, (folder / "Current" / "00000003Letter Smith.odt").string());
    // Appends text so a second copy of the template would show up as lost content.
    std::ofstream(first.szDocument, std::ios::app) << " typed";

    WordPrepared second = WordDocumentPrepare(szDat, szTemplate, "<client>Smith<", NoQuestions);
    EXPECT_EQ(second.result, WordPrepare::Ready);
    EXPECT_FALSE(second.bCreated);
    std::ifstream in(second.szDocument);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "template typed");
    // Two calls still leave exactly one attachment entry.
    EXPECT_EQ(SettingsReadInt(szDat, "attachments", "count", 0), 1);
    EXPECT_EQ(SettingsReadString(szDat, "attachments", "0"), "Letter Smith.odt");
}

TEST_F(WordDocumentPrepareTest, MissingTemplateAndCancelledQuestionMakeNothing) {
    std::string szTemplate = (folder / "templates" / "Letter %client%.odt").string();
    // "Jones" expands to a template name that was never created.
    EXPECT_EQ(WordDocumentPrepare(szDat, szTemplate, "<client>Jones<", NoQuestions).result,
              WordPrepare::TemplateMissing);
    auto cancel = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
    EXPECT_EQ(WordDocumentPrepare(szDat, szTemplate, "", cancel).result, WordPrepare::Cancelled);
    EXPECT_EQ(SettingsReadInt(szDat, "attachments", "count", 0), 0);
    // Only the record itself remains in Current.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "Current"), {}), 1);
}

// The document is an attachment of the dictation: as private as the dictation, whatever the
// template's mode.
TEST_F(WordDocumentPrepareTest, TheDocumentInTheDataFolderIsTheUsersAlone) {
    // Under umask 022, a plain copy of a 0644 template would stay readable by others, yet the test
    // expects 0600.
    ScopedUmask mask(022);
    ScopedEnv data("ORVANTA_DATA_DIR", folder.string());
    // Points the data folders at the temporary tree; the second reset below keeps that setting out
    // of later tests.
    DataFoldersReset();
    std::string szTemplate = (folder / "templates" / "Letter %client%.odt").string();
    ASSERT_EQ(chmod((folder / "templates" / "Letter Smith.odt").c_str(), 0644), 0);
    WordPrepared prepared = WordDocumentPrepare(szDat, szTemplate, "<client>Smith<", NoQuestions);
    ASSERT_EQ(prepared.result, WordPrepare::Ready);
    EXPECT_EQ(FileMode(prepared.szDocument), 0600u);
    DataFoldersReset();
}

}  // namespace
