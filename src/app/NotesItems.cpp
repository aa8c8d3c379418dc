/*
 * Builds the text each notes item inserts or copies. The time item passes the caller's time text
 * through unchanged. The sender items read values from the "file" section of the current record
 * through SettingsReadString. Every result is cut to kSettingsMaxText bytes.
 */
#include "app/NotesItems.h"

#include "runtime/Settings.h"

namespace {

std::string RecordValue(const std::string& szDat, const char* szKey) {
    return SettingsReadString(szDat, "file", szKey);
}

std::string SenderDetails(const std::string& szDat) {
    struct Line {
        const char* szKey;
        const char* szPrefix;
    };
    // The order of these lines is their order in the text. A missing value drops its line together
    // with its prefix, so no blank lines appear: name "A", no company, phone "1" gives "A\n[phone]
    // 1".
    static const Line lines[] = {
        {"company", "\n"},           {"senderemail", "\n"}, {"phone", "\n[phone] "},
        {"cell", "\n[cell-pager] "}, {"fax", "\n[fax] "},   {"address1", "\n"},
        {"address2", "\n"},          {"address3", "\n"},    {"address4", "\n"},
    };
    std::string szText = RecordValue(szDat, "sendername");
    for (const Line& line : lines) {
        std::string szValue = RecordValue(szDat, line.szKey);
        if (!szValue.empty()) {
            szText += line.szPrefix + szValue;
        }
    }
    return szText;
}

}  // namespace

std::string NotesItemText(int item, const std::string& szDat, const std::string& szTimeText) {
    std::string szText;
    // The time item never looks at szDat. With no record, the sender items stay empty, and so does
    // any item number outside the enum.
    if (item == kItemTime) {
        szText = szTimeText;
    } else if (!szDat.empty()) {
        switch (item) {
            case kItemSenderName:
                szText = RecordValue(szDat, "sendername");
                break;
            case kItemSenderEmail:
                szText = RecordValue(szDat, "senderemail");
                break;
            case kItemSenderDetails:
                szText = SenderDetails(szDat);
                break;
        }
    }
    return szText.substr(0, kSettingsMaxText);
}
