#pragma once

#include <string>
#include <vector>

// The incoming sources as the Incoming page shows and edits them. Every change reaches the
// machine-wide store at once; a removed source keeps its number with "Type" -1 until Add takes
// the number again.

// One line of the page's list, for source i.
struct IncomingRow {
    int i = 0;
    std::string szIncoming;  // "Folder (...)" or "FTP (...)"
    std::string szLoadMode;
    std::string szFileTypes;  // "dct wav mp3 aif " for the types taken
};
std::vector<IncomingRow> IncomingRows();

// The number the next source gets: the first removed one, else one past the last.
int IncomingSlotForAdd();
void RemoveIncomingSource(int i);

// What the properties dialog holds; -1 where no radio button is set.
struct IncomingProperties {
    int nType = -1;
    std::string szFolder;
    std::string szServer;
    std::string szUser;
    std::string szPassword;
    std::string szDir;
    int nLoadMode = -1;
    int nCheckInterval = 30;
    int nFileTypes = 15;

    static IncomingProperties Load(int i);
};

// Stores the properties of source i as OK does, in its order: the file types always, the texts
// once a kind of source is chosen, and the kind, load mode and interval only when everything
// checks out (a new source is counted then). Answers the message that keeps the dialog open, or
// an empty text.
std::string StoreIncomingProperties(int i, const IncomingProperties& properties);

// Whether a file can be made and removed in the folder: fetched files are deleted there.
bool FolderAllowsWriting(const std::string& szFolder);
