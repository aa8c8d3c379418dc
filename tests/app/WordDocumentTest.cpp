#include "app/WordDocument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(WordTemplateExpand, FieldsTakeThePadTextOrAsk) {
    struct Case {
        const char* szTemplate;
        const char* szPad;
        const char* szExpected;
        std::vector<std::string> asked;
    };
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
    auto never = [](const std::string&) -> std::optional<std::string> {
        ADD_FAILURE();
        return "";
    };
    EXPECT_EQ(WordTemplateExpand("%client%", szPad, never), std::string(259, 's'));
    auto cancel = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
    EXPECT_EQ(WordTemplateExpand("/t/%client%.odt", "", cancel), std::nullopt);
}

TEST(WordDocumentPath, BesideTheRecordAfterItsBaseName) {
    EXPECT_EQ(WordDocumentPath("/d/Current/00000012.dat", "/t/Letter Smith.odt"),
              "/d/Current/00000012Letter Smith.odt");
}

}  // namespace
