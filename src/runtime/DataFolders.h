#pragma once

#include <string>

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

// Creates a folder and its parents; true when it exists afterwards.
bool CreateFolderPath(const std::string& folder);
