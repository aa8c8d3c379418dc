#pragma once

#include <string>
#include <vector>

// The product's folders, computed from the environment at first use and kept for the process:
// - data folder (machine-wide): $ORVANTA_DATA_DIR, else $XDG_DATA_HOME/Brannoch/Orvanta,
//   else ~/.local/share/Brannoch/Orvanta;
// - user folder (per-user store): $XDG_CONFIG_HOME/Brannoch/Orvanta, else
//   ~/.config/Brannoch/Orvanta.
// Each folder is created (with its parents) the first time it is asked for; creation errors
// are traced and the path is answered anyway, so the caller's open fails as for any other file.
// Paths have no trailing '/'.

std::string DataFolder();
std::string CurrentFolder();  // DataFolder()/Current: the dictations in the list
std::string DoneFolder();     // DataFolder()/Done: dictations done or dispatched
std::string StatusFolder();   // DataFolder()/Status: status files
std::string SettingsFile();   // DataFolder()/settings.ini
std::string UserDataFolder();
// A folder below the data folder or the user folder, created on first request.
std::string SharedDataSubFolder(const std::string& name);
std::string UserDataSubFolder(const std::string& name);

// Forgets the computed folders so the next call reads the environment again. For tests that
// point ORVANTA_DATA_DIR or XDG_CONFIG_HOME at a folder of their own; not for use while other
// threads ask for folders.
void DataFoldersReset();

// Creates a folder and its parents (each with FolderCreationMode); true when it exists afterwards.
bool CreateFolderPath(const std::string& folder);

// Dictations, notes and both stores are confidential: what Orvanta creates inside the data folder
// or the user folder is the user's alone (folders 0700, files 0600). What it creates anywhere
// else is a file the user chose to save there, and keeps the user's umask (0777, 0666).
// Relative paths count from the current folder. Computing the folders creates nothing.
unsigned FolderCreationMode(const std::string& path);
unsigned FileCreationMode(const std::string& path);

// The data folder and the user folder where group or others may enter them, say from an older
// Orvanta or set up by hand. They are left as they are (a data folder shared on purpose is a
// valid set-up); the start tells the user, naming each folder and how to close it.
std::vector<std::string> DataFoldersOpenToOthers();
// The text of that report; empty when every folder is private.
std::string DataFoldersPrivacyWarning();
