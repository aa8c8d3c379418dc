/*
 * Keeps a dictation's bookmarks in its record, numbered 1 to count with no gaps. Setting one
 * appends at count + 1, and removing one moves each later bookmark down one number. Both changes
 * read and write the record inside one SettingsUpdate. Separately, the settings file remembers the
 * record and time "Go to Bookmark" returns to. BookmarkStep picks the next or previous target from
 * a list ReadBookmarks returned.
 */
#include "dictation/Bookmarks.h"

#include <cstdio>

#include "dictation/DictationRecord.h"
#include "dictation/RecordText.h"
#include "runtime/Settings.h"
#include "runtime/SettingsDefaults.h"

namespace {

constexpr const char* kSection = "bookmark";
constexpr const char* kCount = "count";
// "previous" skips a bookmark passed less than this long ago.
constexpr long kPreviousSkipMs = 700;

std::string PositionKey(int iNumber) {
    return SettingsItemKey("bookmark", iNumber);
}
std::string CreatedKey(int iNumber) {
    return SettingsItemKey("bookmark", iNumber, "createdate");
}
std::string DescriptionKey(int iNumber) {
    return SettingsItemKey("bookmark", iNumber, "data");
}

// A missing or unreadable count means no bookmarks.
int Count(const IniText& record) {
    return SettingsParseInt(record.Get(kSection, kCount).value_or(""), 0);
}

// Decodes the stored bytes to text before cutting it; a missing key gives empty text.
std::string Value(const IniText& record, const std::string& key) {
    return SettingsCutText(TextFromRecordBytes(record.Get(kSection, key).value_or("")));
}

// Puts a value under key, or removes the key when there is none.
bool SetOrDelete(IniText& record, const std::string& key, const std::optional<std::string>& value) {
    if (!value) {
        record.DeleteKey(kSection, key);
        return true;
    }
    return record.Set(kSection, key, *value);
}

}  // namespace

std::vector<Bookmark> ReadBookmarks(const std::string& szDat) {
    const IniText record = SettingsLoad(szDat);
    std::vector<Bookmark> bookmarks;
    const int nCount = Count(record);
    for (int i = 1; i <= nCount; ++i) {
        // A number with missing keys still appears, with empty texts.
        bookmarks.push_back({i, SettingsParsePosition(Value(record, PositionKey(i))),
                             Value(record, CreatedKey(i)), Value(record, DescriptionKey(i))});
    }
    return bookmarks;
}

int SetBookmark(const std::string& szDat, const std::string& szSettings, long nMs, std::time_t now,
                const BookmarkDescriptionAsk& ask) {
    std::optional<std::string> description;
    // The question comes before anything is written, so a cancel leaves both the record and the
    // settings untouched.
    if (ask) {
        description = ask();
        if (!description) {
            return 0;
        }
    }
    // The go-to place is written before and apart from the record update, so it is set even when
    // storing the bookmark fails.
    WriteBookmarkRecord(szSettings, szDat);
    WriteBookmarkTime(szSettings, nMs);
    int iNumber = 0;
    SettingsUpdate(szDat, [&](IniText& record) {
        // The number comes from the count read inside the update, from the record as it is being
        // rewritten.
        iNumber = Count(record) + 1;
        // A description that cannot be stored as one line would leave a bookmark without it.
        const bool bStored =
            SetOrDelete(record, DescriptionKey(iNumber), description) &&
            record.Set(kSection, PositionKey(iNumber), SettingsFormatPosition(nMs)) &&
            record.Set(kSection, CreatedKey(iNumber), BookmarkCreatedText(now)) &&
            record.Set(kSection, kCount, std::to_string(iNumber));
        // A number is answered only when all four values were set.
        iNumber = bStored ? iNumber : 0;
        return bStored;
    });
    return iNumber;
}

bool RemoveBookmark(const std::string& szDat, int iNumber) {
    return SettingsUpdate(szDat, [iNumber](IniText& record) {
        const int nCount = Count(record);
        if (iNumber < 1 || iNumber > nCount) {
            return false;
        }
        // Each later number's values move down one, read raw so their bytes are kept; a missing
        // description deletes the key below. With count 3, removing 1 moves 2 to 1 and 3 to 2,
        // then the keys of 3 go.
        for (int i = iNumber; i < nCount; ++i) {
            for (auto key : {PositionKey, CreatedKey, DescriptionKey}) {
                if (!SetOrDelete(record, key(i), record.Get(kSection, key(i + 1)))) {
                    return false;
                }
            }
        }
        for (auto key : {PositionKey, CreatedKey, DescriptionKey}) {
            record.DeleteKey(kSection, key(nCount));
        }
        return record.Set(kSection, kCount, std::to_string(nCount - 1));
    });
}

long BookmarkStep(const std::vector<Bookmark>& bookmarks, long nPosition, long nLengthMs,
                  bool bNext) {
    // Starts at the fallback, the end for next and 0 for previous, and narrows toward the
    // position.
    long nTarget = bNext ? nLengthMs : 0;
    for (const Bookmark& bookmark : bookmarks) {
        const long p = bookmark.nMs;
        // Next keeps the smallest position strictly after nPosition; previous keeps the largest
        // below nPosition - 700. At 5300 with bookmarks at 1000 and 5000, previous skips 5000 (not
        // below 4600) and gives 1000.
        if (bNext ? nPosition < p && p < nTarget : nTarget < p && p < nPosition - kPreviousSkipMs) {
            nTarget = p;
        }
    }
    return nTarget;
}

std::string BookmarkCreatedText(std::time_t when) {
    return RecordDateText(static_cast<long>(when)) + " " + RecordTimeText(static_cast<long>(when));
}

std::string BookmarkTimeText(long nMs) {
    // Rounded to hundredths: 3723456 ms gives 372346 hundredths, shown as "1:02:03.46".
    const long nHundredths = (nMs + 5) / 10;
    char szText[48];
    std::snprintf(szText, sizeof(szText), "%ld:%.2ld:%.2ld.%.2ld", nHundredths / 360000,
                  nHundredths / 6000 % 60, nHundredths / 100 % 60, nHundredths % 100);
    return szText;
}

BookmarkPlace ReadBookmarkPlace(const std::string& szSettings) {
    return {ReadSetting(kBookmarkFileName, szSettings), ReadSetting(kBookmarkTime, szSettings)};
}

void WriteBookmarkRecord(const std::string& szSettings, const std::string& szDat) {
    WriteSetting(kBookmarkFileName, szDat, szSettings);
}

void WriteBookmarkTime(const std::string& szSettings, long nMs) {
    WriteSetting(kBookmarkTime, nMs, szSettings);
}
