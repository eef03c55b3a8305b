// The client's INI-style configuration file "<home>/.torva/client.cfg":
// sections in brackets, key=value entries, "#" comments, optional quotes.
// Also the same reader and writer on any file, and the private whole-file
// replacement that every configuration writer of the viewer uses.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Longest line the reader takes at once; longer lines are read in pieces.
constexpr int PD_INI_LINE_MAX = 2047;

// "<home>/.torva/client.cfg"; the buffer holds the home path plus 19 bytes.
void PDGetClientConfigFileName(char* path);

// Creates the file with its default sections when it cannot be read:
// 1 when it did not exist (made or not), 0 when it did.
int PDInitConfig();
// Value into a buffer of size bytes (one trailing ";" dropped); 1 when the
// value is not empty.
int PDReadConfigString(const char* section, const char* key, char* value, long size);
// The value's leading decimal integer; 0 when it is missing, empty or no number.
int PDReadConfigInt(const char* section, const char* key);
int PDWriteConfigString(const char* section, const char* key, const char* value, int size);
int PDWriteConfigInt(const char* section, const char* key, int value);

// The length of the text placed in the buffer (the default when the file
// or the key is missing).
int PDGetPrivateProfileString(const char* section, const char* key, const char* def, char* buffer, long size,
                              const char* path);
int PDGetPrivateProfileInt(const char* section, const char* key, int def, const char* path);
// Replaces the entry's value, or adds the entry at the end of its section
// (the section at the end of the file when it is missing). A value of the
// stored length in a line that ends with it is written at its offset in
// the file itself; otherwise the file is rewritten whole through a private
// temporary file. 1 done; 0 when the file does not exist or cannot be
// written, or the value holds a line break.
int PDSetPrivateProfileString(const char* section, const char* key, const char* def, const char* value, int size,
                              const char* path);
// Replaces an existing entry only: 1 when the key was found and written.
int PDSetPrivateProfileInt(const char* section, const char* key, int value, const char* path);

// Cuts trailing blanks (space, tab, CR, LF) in place and returns the first
// non-blank character; null (and the assertion "lpszString") for null.
char* PDTrimString(char* text);
bool PDIsCommentLine(const char* line);
// Looks the key up from the file's position: 1 and the value (trimmed, one
// pair of matching quotes removed) in the buffer, else 0.
int PDReadIni(FILE* file, const char* section, const char* key, char* buffer, long size);
// The same lookup for a writer: 1 and, in offset, where the value starts
// in a line that ends with the value and one line feed (the file position
// after the line, less the value's length and 1); else 0. The value and
// size are the writer's and not read here.
int PDWriteIni(FILE* file, const char* section, const char* key, const char* value, int size, int32_t* offset);

// Appends the file's whole content to text; false when it cannot be read.
bool PDReadFileText(const std::string& path, std::string& text);
// Writes text as the file's whole new content: a temporary file of mode 0600
// beside it, renamed over it. False when that cannot be done; the old file
// then stays as it was.
bool PDReplaceFileText(const std::string& path, const std::string& text);
