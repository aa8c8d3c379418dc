#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "runtime/IniText.h"

// One dictation is a record B.dat (an INI file) plus the files that share its base name B in
// the same folder: B.wav (audio), B.txt (notes) and attachments named B followed directly by
// the attachment's own name.

// Section and keys of a record.
inline constexpr const char* kRecordSection = "file";
inline constexpr const char* kRecordName = "name";
inline constexpr const char* kRecordDate = "date";
inline constexpr const char* kRecordPriority = "priority";
inline constexpr const char* kRecordSenderName = "sendername";
inline constexpr const char* kRecordSenderEmail = "senderemail";
inline constexpr const char* kRecordSenderId = "senderid";
inline constexpr const char* kRecordNumber = "number";
inline constexpr const char* kRecordCompany = "company";
inline constexpr const char* kRecordPhone = "phone";
inline constexpr const char* kRecordCell = "cell";
inline constexpr const char* kRecordFax = "fax";
inline constexpr const char* kRecordAddress = "address";  // "address1" .. "address4"
inline constexpr const char* kRecordStatus = "status";
inline constexpr const char* kRecordLoadFile = "loadfile";
inline constexpr const char* kRecordLoadComplete = "loadcomplete";
inline constexpr const char* kRecordLoadFileDate = "loadfiledate";
inline constexpr const char* kRecordTracks = "nowf";
inline constexpr const char* kAttachmentsSection = "attachments";
inline constexpr const char* kAttachmentsCount = "count";

// A record without "date" is listed as arriving on the fourth of January 1970.
inline constexpr long kRecordMissingDate = 259200;
inline constexpr int kRecordDefaultPriority = 50;

// Status texts written into "status".
inline constexpr const char* kStatusReceived = "Received";
inline constexpr const char* kStatusCurrent = "Current";
inline constexpr const char* kStatusDone = "Done";
inline constexpr const char* kStatusDispatched = "Dispatched";
std::string StatusListText(int row, int rowCount);  // "List %d of %d", row one-based

// Values of section "file" of a record, from its whole text or from the file. Strings are cut
// to 259 bytes and taken as Windows-1252 when they are not UTF-8.
std::string RecordString(const IniText& record, const char* key, const char* def = "");
int RecordInt(const IniText& record, const char* key, int def);
std::string ReadRecordString(const std::string& datPath, const char* key, const char* def = "");
int ReadRecordInt(const std::string& datPath, const char* key, int def);
// The number of attachments, from the record's text or its file, and the path of attachment
// item index.
int AttachmentCount(const IniText& record);
int AttachmentCount(const std::string& datPath);
std::string AttachmentPath(const std::string& datPath, int index);

// "%.8d.dat" of number modulo 100000000.
std::string RecordFileName(long number);
// The companion file of a record: its path with the extension (".wav", ".txt") in place of
// the record's own. An attachment name takes the place of the extension the same way.
std::string RecordCompanion(const std::string& datPath, const std::string& extension);

// Every file of the record's dictation in its folder: the names that begin with the base
// name B, except those that belong to another record of the folder whose longer base name
// also begins with B (deleting "Welcome" must not take "WelcomeBack.wav" with it). Names
// beginning with '.' are never part of a dictation. Sorted by name.
std::vector<std::string> RecordFiles(const std::string& datPath);
// The same, from a listing of the record's folder (FolderFileNames) that several operations
// share, so that a folder of thousands is read once per command, not once per row.
std::vector<std::string> RecordFilesAmong(const std::string& datPath,
                                          const std::vector<std::string>& names);
// Deletes every file of the dictation; failures are left for the list rebuild to show.
void DeleteRecordFiles(const std::string& datPath);
// The same from a shared listing, which loses the names of the files deleted.
void DeleteRecordFiles(const std::string& datPath, std::vector<std::string>& names);
// Moves every file of the dictation into folder, replacing files of the same name there; the
// shared listing of the record's folder loses their names.
void MoveRecordFiles(const std::string& datPath, const std::string& folder,
                     std::vector<std::string>& names);
// The same, all or nothing: when a file cannot be moved, the files moved before it go back
// and the answer is false, so the dictation stays whole where it was.
bool MoveRecordFilesWhole(const std::string& datPath, const std::string& folder);
// Whether a file of this name beside the record belongs to its dictation by the rule of
// RecordFiles (it begins with the base name, and no other record of the folder with a longer
// base name claims it).
bool RecordOwnsFileName(const std::string& datPath, const std::string& fileName);

// The ".dat" records of a folder, full paths sorted by name.
std::vector<std::string> FolderRecords(const std::string& folder);
// The same from a listing of the folder.
std::vector<std::string> FolderRecordsAmong(const std::string& folder,
                                            const std::vector<std::string>& names);

// Notes: the text followed by one zero byte. Reading stops at the first zero byte and takes
// text that is not UTF-8 as Windows-1252; a missing file gives empty notes.
std::string ReadNotes(const std::string& txtPath);
bool WriteNotes(const std::string& txtPath, const std::string& text);
// The "Notes" column: the first 127 bytes of the notes, every control character a blank.
std::string NotesPreview(const std::string& txtPath);

// 75 and more "High", more than 33 "Normal", otherwise "Low".
const char* PriorityText(int priority);
// Rank of a record in arrival order: each priority point counts as 864 s earlier.
long ArrivalKey(long date, int priority);
// Local date "%.4d-%.2d-%.2d" and time "%.2d:%.2d:%.2d" of a record's "date".
std::string RecordDateText(long date);
std::string RecordTimeText(long date);
// Tenths of a second since local midnight of a record's "date".
long RecordingStartTenths(long date);
// "%.2d:%.2d" of whole minutes and seconds.
std::string DurationText(long milliseconds);

// Deletes the files of folder (names not beginning with '.') last written deleteDays days or
// more before now, in the coarse units of the high 32 bits of a Windows file time (201 of them,
// about 86,330 s, stand for a day). deleteDays 0 or less deletes nothing.
void PurgeDoneFolder(const std::string& folder, int deleteDays, std::time_t now);
// The high 32 bits of the Windows file time (100 ns since 1601) of a time in seconds.
unsigned long FileTimeHigh(std::time_t seconds);
