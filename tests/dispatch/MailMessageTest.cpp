#include "dispatch/MailMessage.h"

#include <gtest/gtest.h>

#include "dispatch/SmtpReply.h"
#include "runtime/ScopedEnv.h"

namespace {

TEST(MailMessage, SplitsTheHostSettingAtTheFirstTwoColons) {
    struct Case {
        const char* setting;
        const char* host;
        const char* user;
        const char* password;
    } cases[] = {
        {"mail.example.org", "mail.example.org", "", ""},
        {"mail.example.org:typist", "mail.example.org", "typist", ""},
        {"mail.example.org:typist:se:cr:et", "mail.example.org", "typist", "se:cr:et"},
        {"10.0.0.2::", "10.0.0.2", "", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        const MailHost host = SplitMailHost(c.setting);
        EXPECT_EQ(host.szHost, c.host) << c.setting;
        EXPECT_EQ(host.szUser, c.user) << c.setting;
        EXPECT_EQ(host.szPassword, c.password) << c.setting;
    }
}

TEST(MailMessage, RecipientsAreTakenAsWrittenWithEmptyEntriesSkipped) {
    EXPECT_EQ(SplitRecipients("a@x.org,,b@y.org"),
              (std::vector<std::string>{"a@x.org", "b@y.org"}));
    EXPECT_EQ(SplitRecipients(" a@x.org, b@y.org,"),
              (std::vector<std::string>{" a@x.org", " b@y.org"}));
    EXPECT_TRUE(SplitRecipients("").empty());
    EXPECT_TRUE(SplitRecipients(",,").empty());
}

TEST(MailMessage, Base64MatchesTheStandardVectors) {
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xff\xfe\x00", 3), "//4A"},
    };
    for (const auto& [bytes, text] : vectors) {
        EXPECT_EQ(Base64Encode(bytes), text);
    }
}

TEST(MailMessage, DateLineCarriesTheLocalZoneOffset) {
    const std::time_t when = 1781787909;  // 2026-06-18 13:05:09 UTC, a Thursday
    const std::pair<const char*, const char*> zones[] = {
        {"UTC0", "Thu, 18 Jun 2026 13:05:09 +0000"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", "Thu, 18 Jun 2026 15:05:09 +0200"},
        {"NST3:30", "Thu, 18 Jun 2026 09:35:09 -0330"},
        {"<+1345>-13:45", "Fri, 19 Jun 2026 02:50:09 +1345"},
    };
    for (const auto& [zone, text] : zones) {
        ScopedEnv tz("TZ", zone);
        tzset();
        EXPECT_EQ(MailDateText(when), text) << zone;
    }
    tzset();
}

TEST(MailMessage, BoundaryMovesPastEveryOneTheBodyHolds) {
    EXPECT_EQ(ChooseBoundary("plain text"), "gc0p4Jq0M2Yt08jU534c0");
    EXPECT_EQ(ChooseBoundary("see gc0p4Jq0M2Yt08jU534c0 here"), "gc0p4Jq0M2Yt08jU534c1");
    std::string all;
    for (int n = 0; n < 100; ++n) {
        all += "gc0p4Jq0M2Yt08jU534c" + std::to_string(n) + " ";
    }
    EXPECT_EQ(ChooseBoundary(all), "gc0p4Jq0M2Yt08jU534c99");
}

TEST(MailMessage, ContentTypeByExtensionWithoutRegardToCase) {
    EXPECT_STREQ(AttachmentContentType("letter.WAV"), "audio/wav");
    EXPECT_STREQ(AttachmentContentType("letter.wav"), "audio/wav");
    EXPECT_STREQ(AttachmentContentType("memo.Mp3"), "audio/mpeg");
    EXPECT_STREQ(AttachmentContentType("report.doc"), "application/octet-stream");
    EXPECT_STREQ(AttachmentContentType("wav"), "application/octet-stream");
}

TEST(MailMessage, LineBreakInAnyHeaderFieldIsFound) {
    const std::vector<std::string> clean = {"/tmp/a.doc"};
    const std::vector<std::string> broken = {"/tmp/a.doc", "/tmp/b\r\nBcc: x.doc"};
    struct Case {
        MailFields fields;
        const char* field;
    } cases[] = {
        {{"a@x.org", "me@y.org", "Dictation", &clean}, ""},
        {{"a@x.org\r\nRCPT TO:<b@z.org>", "me@y.org", "Dictation", &clean}, "To"},
        {{"a@x.org", "me@y.org\n", "Dictation", &clean}, "From"},
        {{"a@x.org", "me@y.org", "Dictation\rBcc: b@z.org", &clean}, "Subject"},
        {{"a@x.org", "me@y.org", "Dictation", &broken}, "attachment name"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FieldWithLineBreak(c.fields), c.field);
    }
}

TEST(MailMessage, NonAsciiHeaderTextBecomesFoldedEncodedWords) {
    EXPECT_EQ(EncodeHeaderText("Dictation (letter)"), "Dictation (letter)");
    EXPECT_EQ(EncodeHeaderText("M\xc3\xbcller"), "=?utf-8?B?TcO8bGxlcg==?=");
    // 44 ASCII bytes, then a two-byte character that must not be cut between two words.
    const std::string text = std::string(44, 'a') + "\xc3\xbc" + "b";
    const std::string encoded = EncodeHeaderText(text);
    EXPECT_EQ(encoded, "=?utf-8?B?" + Base64Encode(std::string(44, 'a')) + "?=\r\n =?utf-8?B?" +
                           Base64Encode("\xc3\xbc"
                                        "b") +
                           "?=");
}

TEST(MailMessage, AttachmentNamesBeyondPlainAsciiUseParameterEncoding) {
    const std::string plain = AttachmentPartHeader("B", "report.doc");
    EXPECT_EQ(plain,
              "\r\n--B\r\nContent-Type: application/octet-stream; name=\"report.doc\"\r\n"
              "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; "
              "filename=\"report.doc\"\r\n\r\n");
    const std::string accented = AttachmentPartHeader("B", "M\xc3\xbcller 1.wav");
    EXPECT_NE(accented.find("Content-Type: audio/wav; name*=utf-8''M%C3%BCller%201.wav\r\n"),
              std::string::npos);
    EXPECT_NE(accented.find("filename*=utf-8''M%C3%BCller%201.wav\r\n"), std::string::npos);
    EXPECT_NE(AttachmentPartHeader("B", "a\"b.doc").find("filename*=utf-8''a%22b.doc"),
              std::string::npos);
}

TEST(MailMessage, BodyLinesEndInCrLfAndLeadingDotsAreDoubled) {
    const std::pair<std::string, std::string> cases[] = {
        {"one\r\n.two\r\nthree.", "one\r\n..two\r\nthree."},
        {".first", "..first"},
        {"a\n.b\rc", "a\r\n..b\r\nc"},
        {"end\r\n.\r\n", "end\r\n..\r\n"},
        {"", ""},
    };
    for (const auto& [body, sent] : cases) {
        EXPECT_EQ(BodyForData(body), sent);
    }
}

TEST(MailMessage, TextPartDeclaresUtf8AndEightBitOnlyWhenNeeded) {
    EXPECT_EQ(TextPartHeader("plain"), "Content-Type: text/plain; charset=utf-8\r\n\r\n");
    EXPECT_EQ(TextPartHeader("Gr\xc3\xbc\xc3\x9f"
                             "e"),
              "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n");
}

TEST(SmtpReply, MultiLineReplyIsReadToItsLastLine) {
    SmtpReply reply;
    const std::string text = "250-mail.test\r\n250-SIZE 1000\r\n250 HELP\r\nextra";
    EXPECT_EQ(reply.Feed(text.data(), text.size()), text.size() - 5);
    EXPECT_TRUE(reply.IsComplete());
    EXPECT_EQ(reply.Code(), 250);
}

TEST(SmtpReply, BytesMayArriveOneAtATime) {
    SmtpReply reply;
    const std::string text = "220-first\r\n220 ready\r\n";
    for (size_t i = 0; i < text.size(); ++i) {
        EXPECT_FALSE(reply.IsComplete()) << i;
        reply.Feed(&text[i], 1);
    }
    EXPECT_TRUE(reply.IsComplete());
    EXPECT_EQ(reply.Code(), 220);
}

TEST(SmtpReply, ShortLinesEndTheReplyAndOddLinesGiveNoCode) {
    const std::pair<std::string, int> cases[] = {
        {"354\n", 354},
        {"2\n", 2},
        {"hello\r\n", 0},
        {"99999999999999999999 overflow\r\n", 0},
        {std::string(300, '9') + "\r\n", 0},
        {"250-" + std::string(400, 'x') + "\r\n550 no\r\n", 550},
    };
    for (const auto& [text, code] : cases) {
        SmtpReply reply;
        reply.Feed(text.data(), text.size());
        EXPECT_TRUE(reply.IsComplete()) << text;
        EXPECT_EQ(reply.Code(), code) << text;
    }
}

}  // namespace
