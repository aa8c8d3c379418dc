#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Places in a dictation to come back to. They live in the dictation's record, section
// "bookmark", numbered from 1: "count", "bookmark%d" (the position), "bookmark%dcreatedate"
// (local "YYYY-MM-DD hh:mm:ss" of when it was set) and "bookmark%ddata" (the description, only
// when one was entered). "settings.ini" [bookmark] names the bookmark "Go to Bookmark" returns
// to: "filename" (its record) and "time".

struct Bookmark {
    int iNumber = 0;
    long nMs = 0;
    std::string szCreated;
    std::string szDescription;
};

// Bookmarks 1 .. "count" of a record; a number whose keys are missing reads as position 0.
std::vector<Bookmark> ReadBookmarks(const std::string& szDat);

// Asks for a description; nullopt when the typist cancels.
using BookmarkDescriptionAsk = std::function<std::optional<std::string>()>;

// Sets bookmark "count" + 1 at nMs, created at now, and makes it the one to go to. With ask, the
// description is asked for first, and a cancelled question stores nothing. Answers the new
// bookmark's number, 0 when nothing was stored.
int SetBookmark(const std::string& szDat, const std::string& szSettings, long nMs, std::time_t now,
                const BookmarkDescriptionAsk& ask);

// Removes bookmark iNumber; every later one moves down one number and the keys of the last
// number go. False when there is no such bookmark or the record cannot be written.
bool RemoveBookmark(const std::string& szDat, int iNumber);

// Where "previous" (bNext false) or "next" goes from nPosition in a dictation nLengthMs long:
// the nearest bookmark after the position, or the nearest more than 700 ms before it, so that
// "previous" pressed just after passing a bookmark goes on to the one before. Without one in
// that direction, the end or the start.
long BookmarkStep(const std::vector<Bookmark>& bookmarks, long nPosition, long nLengthMs,
                  bool bNext);

// "%s %s": the local date "%.4d-%.2d-%.2d" and time "%.2d:%.2d:%.2d" of when.
std::string BookmarkCreatedText(std::time_t when);
// The position with hundredths, rounded: "%ld:%.2ld:%.2ld.%.2ld".
std::string BookmarkTimeText(long nMs);

// The bookmark "Go to Bookmark" returns to, from "settings.ini" [bookmark].
struct BookmarkPlace {
    std::string szDat;
    long nMs = 0;
};
BookmarkPlace ReadBookmarkPlace(const std::string& szSettings);
void WriteBookmarkRecord(const std::string& szSettings, const std::string& szDat);
void WriteBookmarkTime(const std::string& szSettings, long nMs);
