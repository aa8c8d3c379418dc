#pragma once

#include <string>
#include <string_view>
#include <vector>

// Files attached to a dictation: a letter to type into, notes, the typed result. The record's
// section "attachments" lists them ("count", then "0", "1", ... each a name without folder);
// each is kept beside the record, named by the record's base name followed directly by the
// attachment's name (record 00000042.dat with letter.doc: 00000042letter.doc).

// The name under which an attachment is kept, from the name it came with (taken as UTF-8 or
// else Windows-1252). A name beginning with "." (a bare extension) or an empty one becomes
// "Default" followed by the name, so it never stands for the record's own ".wav", ".txt" or
// ".dat". Separators, control characters and runs of dots that could lead out of the folder are
// replaced by "_", and the result is cut to 226 bytes so that the base name plus the attachment
// name stays a valid file name. A name that would pass for a record ("*.dat") or a track
// ("_<n>.owf") has the dot of its extension replaced by "_".
std::string AttachmentStoredName(std::string_view szDisplayName);

// The names the record lists, in order.
std::vector<std::string> AttachmentNames(const std::string& szDat);

// The file of a listed attachment that the dictation may open, copy or delete; empty when the
// name would reach outside the folder, the record's own audio, notes, record or tracks, or a
// file that belongs to another record of the folder. Records written by other tools or older
// versions may list such names; their files are left alone.
std::string AttachmentFile(const std::string& szDat, const std::string& szName);

// "%d KB": the file's size in KB, rounded up; 0 for a missing file.
std::string AttachmentSizeText(const std::string& szFile);

enum class AttachResult { Added, AlreadyAttached, Failed };
// Keeps a copy of the file as an attachment of the record, under AttachmentStoredName of its
// name, with "_" put before it as often as needed for the file to be the record's own and no
// other record's. An attachment whose file is already there is left as it is.
AttachResult AddAttachment(const std::string& szDat, const std::string& szSource);

// Removes the attachments at these positions of the list (0-based); the others keep their order
// and are numbered again from 0. Their files are deleted (see AttachmentFile).
bool RemoveAttachments(const std::string& szDat, const std::vector<int>& positions);

// Copies an attachment's file to target, which it replaces only once the copy is complete.
bool SaveAttachmentCopy(const std::string& szFile, const std::string& szTarget);
