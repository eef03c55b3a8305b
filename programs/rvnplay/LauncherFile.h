// What the launcher hands rvnplay ("rvnplay --online FILE FOLDER"): its
// parameter file of "name = value" lines, turned into the 22 launch texts
// of the player framework, and the install folder the player runs in; and
// the file of "rvnplay --params FILE", the 22 launch texts themselves.
#pragma once

#include <string>
#include <vector>

constexpr int kLaunchItems = 22;

// Reads FILE by the launcher's rules (the first line of a name gives its
// value) into the 22 launch texts (items, with present false for a null
// item): a saved recording when it names "recordingfile", else an online
// recording from "serveraddress" and the fields beside it (README). The
// file is removed once read when it is this launch's own: the regular file
// of this user named "torvaparameters.txt" and this process's id in
// FOLDER, where the launcher writes it. The working folder becomes FOLDER
// (a relative recording path is taken from the folder before). False and
// the cause in aProblem when the file cannot be read, names neither a
// recording file nor a server, or FOLDER cannot be entered.
bool ReadLauncherFile(const char* pchFile, const char* pchFolder, std::vector<std::string>& aItems,
                      std::vector<bool>& aPresent, std::string& aProblem);

// Reads the 22 launch texts of FILE, one a line (a line's closing carriage
// return left out): an empty line, or one missing at the end of the file,
// is a null item (present false); lines after the 22nd are not read. False
// when the file cannot be opened.
bool ReadParamsFile(const char* pchFile, std::vector<std::string>& aItems, std::vector<bool>& aPresent);
