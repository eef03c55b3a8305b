// What kind of file the opener is given: a DKX document whose header agrees
// with the file, or an office package the conversion can take.
#pragma once

// 0 valid; -1 cannot be opened; 1 not a DKX file (signature "KDOC");
// 2 version above 15; 3 damaged (cut inside the header, or a file size
// other than the header's document size).
int VerifyDKXFile(const char* path);
// 1 when the file is an OpenDocument or StarOffice presentation or drawing
// package (its first ZIP entry is "mimetype" holding that media type), else 0.
int VerifyOfficeFile(const char* path);
