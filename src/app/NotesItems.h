#pragma once

#include <string>

// The four items that Insert and Copy to Clipboard offer: the time display's text, and the
// sender's name, email and details from the current dictation's record.
enum NotesItem : int { kItemTime, kItemSenderName, kItemSenderEmail, kItemSenderDetails };

// szDat is the current record, empty when there is none (the sender items are then empty).
// Lines are separated by "\n"; the text is cut to 259 bytes.
std::string NotesItemText(int item, const std::string& szDat, const std::string& szTimeText);
