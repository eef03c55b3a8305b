// The built-in string table and the framework's UTF-8 conversions.
#include "player/framework/rvn_unix_res.h"

#include <cstdlib>
#include <cstring>

// Entries in table order; a null text is a link address read from the
// setting named beside it. Ids 1357 to 1364, 1608, 1609 and 2000 appear
// twice and only their first entry is ever returned.
const _strtable g_strtable[RVN_STRTABLE_SIZE] = {
    {1598, "Recording Start"},
    {1599, "Recording End"},
    {1698, "Recording Paused(%s)"},
    {1265, "%d hour. "},
    {1266, "%d min. "},
    {1267, "%d sec. "},
    {1600, "Chat Start"},
    {3800, "Chat"},
    {3801, "Send"},
    {3802, "To:"},
    {3803, "Everyone"},
    {3804, "%s says:"},
    {3805, "Private message from %s"},
    {1601, "Chat End"},
    {1602, "Q&A Start"},
    {3201, "Q&A"},
    {3202, "Question"},
    {3203, "Answer"},
    {3204, "Asked by %s"},
    {3205, "Answered by %s"},
    {3206, "Open Questions"},
    {3207, "Answered Questions"},
    {3215, "Deferred"},
    {3216, "Rejected"},
    {3208, "Priority"},
    {3209, "High"},
    {3210, "Medium"},
    {3211, "Low"},
    {3212, "Status"},
    {3213, "Open"},
    {3214, "Closed"},
    {1603, "Q&A End"},
    {1604, "App/Desktop Share (%d) Start"},
    {1605, "App/Desktop Share (%d) End"},
    {1606, "Presentation Start"},
    {1607, "Presentation End"},
    {1608, "Polling Start"},
    {1609, "Polling End"},
    {1608, "Polling Begin"},
    {1609, "Polling Finish"},
    {3001, "Polling"},
    {3002, "Question %d"},
    {3003, "Choice"},
    {3004, "Result"},
    {3005, "Responses"},
    {3006, "No response"},
    {3007, "Poll closed"},
    {3008, "%d of %d answered"},
    {2000, "Page %d"},
    {1610, "File Transfer Start"},
    {3600, "File Transfer"},
    {3601, "File name"},
    {3602, "Size"},
    {3603, "Status"},
    {3604, "Received"},
    {3605, "Waiting"},
    {3611, "%d KB"},
    {3612, "Transfer failed"},
    {1611, "File Transfer End"},
    {1612, "Notes Start"},
    {3400, "Notes"},
    {3401, "Shared notes"},
    {3402, "Private notes"},
    {3403, "Taken by %s"},
    {3404, "Notes cleared"},
    {3405, "Saved notes"},
    {1613, "Notes End"},
    {1614, "Video Start"},
    {1615, "Video End"},
    {1696, "Audio Start"},
    {1697, "Audio End"},
    {1616, "VoIP Start"},
    {1617, "VoIP End"},
    {1618, "Teleconference Start"},
    {1619, "Teleconference End"},
    {1631, "Open PPT Document: %s"},
    {1632, "Open Document: %s"},
    {1633, "Close Document: %s"},
    {1634, "Close PPT Document: %s"},
    {1635, "Page %d of %s"},
    {1646, "Share Document: %s"},
    {1647, "Share Whiteboard(#%d)"},
    {1636, "%s"},
    {1630, "Open Whiteboard(%d)"},
    {1645, "Close Whiteboard(%d)"},
    {1640, "Pause App/Desktop  (%d)"},
    {1641, "Resume App/Desktop Share  (%d)"},
    {1642, "%d:%02d PM"},
    {1643, "%d:%02d AM"},
    {1644, "%02d:%02d:%02d"},
    {2001, "Go to Page %d"},
    {2002, "Whiteboard %d"},
    {2000, "Page"},
    {700, "Lumora"},
    {1240, "Connecting ..."},
    {1242, "Loading ..."},
    {1241, "Buffering ..."},
    {1202, "Lumora %s"},
    {1203, "Version %s"},
    {1204, "Copyright (C) the makers of Lumora. All rights reserved."},
    {1205, "Third Party Licenses and Notices (including free/open source software)"},
    {1206, nullptr},  // RVN_LICENSES_URL
    {1207, nullptr},  // RVN_HELP_URL
    {1216, "*.qmv|All files(*.*)"},
    {1300, "Recording name :"},
    {1301, "Recording date and time :"},
    {1302, "Recording length :"},
    {1244, "Activity"},
    {1245, "Time"},
    {1393, "Terms of Service"},
    {1394, nullptr},  // RVN_TERMS_URL
    {1395, "Privacy Statement"},
    {1396, nullptr},  // RVN_PRIVACY_URL
    {1243, "Unknow Error ID = %d"},
    {1310, "Loading failed"},
    {1357, "Unknow Request Type"},
    {1358, "The Request is not full"},
    {1359, "The request length over the data file length"},
    {1360, "Create Play fileHandle failed."},
    {1361, "Create Write FileHandle failed."},
    {1362, "The recording file is corrupted. Cannot playback."},
    {1363, "The recording file is corrupted. Cannot playback."},
    {1364, "The recording file is corrupted. Cannot playback."},
    {1311, "Connection failed"},
    {1312, "Some files for the recording player are damaged. Please reinstall the player and try again."},
    {1313, "The recording player installation package is corrupted. Please contact your site administrator."},
    {1314, "Not enough memory."},
    {1350, "Unable to connect to server."},
    {1351, "The recording is not valid."},
    {1352, "Failed in getting list of recordings."},
    {1353, "Failed in getting the recording."},
    {1367, "The file you specified cannot be found. Please make sure you type the correct name and path for the file."},
    {1368, "File format is not valid. Please choose a *.qmv file"},
    {1369, "Insufficient space is available on your local disk for the recording playback."},
    {1370, "You have no privilege to play this recording"},
    {1378, "You have no privilege to write this file"},
    {1371, "Filename is invalid"},
    {1372, "General error occured in file operation"},
    {1373, "Module is not initialized"},
    {1374, "Module is already initialized"},
    {1375, "Invalid arguments offered"},
    {1376, "Unexpected operation on an object"},
    {1377, "Out of memory to create an object"},
    {1379, "Invalid PDU"},
    {1380, "Network disconnected. Automatically reconnecting... "},
    {1381, "Cannot playback due to unknown exception."},
    {1382, "Reconnection failed."},
    {1383, "Invalid response from KDT"},
    {1354, "Connection timed out."},
    {1355, "Cannot playback due to unknown exception."},
    {1356, "Insufficient memory. You may close other applications to free up memory."},
    {1357, "Unknown Request Type"},
    {1358, "The Request is not full"},
    {1359, "The request length over the data file length"},
    {1360, "Create Play fileHandle failed"},
    {1361, "Create Write FileHandle failed"},
    {1362, "The recording file is corrupted."},
    {1363, "The recording file is corrupted."},
    {1364, "The recording file is corrupted."},
    {1365, "Download failed."},
    {1411, "The audio portion of this recording is corrupted. Do you want to\ncontinue playing the recording without audio?"},
    {1384, "Unknown file format. You may update your Lumora and try again."},
    {1251, "Meeting Number: "},
    {1252, "Date: "},
    {1253, "Time: "},
    {1256, "AM"},
    {1257, "PM"},
    {1254, "Host: "},
    {1258, "Host Time (GMT %+03d:00)"},
    {1255, "Meeting Topic: "},
    {1259, "%d hour, "},
    {1260, "%d hours, "},
    {1261, "%d minute, "},
    {1262, "%d minutes, "},
    {1263, "%d second"},
    {1264, "%d seconds"},
    {1270, "January"},
    {1271, "February"},
    {1272, "March"},
    {1273, "April"},
    {1274, "May"},
    {1275, "June"},
    {1276, "July"},
    {1277, "August"},
    {1278, "September"},
    {1279, "October"},
    {1280, "November"},
    {1281, "December"},
    {1290, "Sunday"},
    {1291, "Monday"},
    {1292, "Tuesday"},
    {1293, "Wednesday"},
    {1294, "Thursday"},
    {1295, "Friday"},
    {1296, "Saturday"},
    {0, "unknow information,pls add it"},
};

namespace {

// Maps a link's string id to its environment variable. Three ids are tested and any other falls to
// RVN_PRIVACY_URL, so a further null text in the table needs its own test here.
const char* LinkSetting(uint32_t nID)
{
    const char* name = nID == 1206 ? "RVN_LICENSES_URL"
                       : nID == 1207 ? "RVN_HELP_URL"
                       : nID == 1394 ? "RVN_TERMS_URL"
                                     : "RVN_PRIVACY_URL";
    const char* value = std::getenv(name);
    // A variable set to an empty string counts as unset. The pointer is the environment's own
    // storage, which a later change of the variable may invalidate, so a caller that keeps the
    // text has to copy it.
    return value && *value ? value : "about:blank";
}

}  // namespace

const char* LoadString(uint32_t nID)
{
    // The scan runs in table order, so id 1608 gives "Polling Start" and never "Polling Begin".
    // The last slot is left out because it holds the default text, which id 0 reaches by falling
    // through like an unknown id.
    for (int i = 0; i < RVN_STRTABLE_SIZE - 1; ++i) {
        if (g_strtable[i].ID == nID)
            return g_strtable[i].fmtstr ? g_strtable[i].fmtstr : LinkSetting(nID);
    }
    // RVN_STRTABLE_SIZE must equal the number of entries: a larger size would leave a zero-filled
    // last slot, and this would return null.
    return g_strtable[RVN_STRTABLE_SIZE - 1].fmtstr;
}

void LoadString(uint32_t nID, char* lpszBuffer, int32_t nMax)
{
    // Refusing negative limits here also keeps the size_t conversion below from turning one into a
    // huge length.
    if (!lpszBuffer || nMax <= 0)
        return;
    const char* text = LoadString(nID);
    size_t n = std::strlen(text);
    // With nMax 4, id 1601 "Chat End" leaves "Chat"; with nMax 10 it leaves 8 bytes and the last
    // two keep their old values. A caller that wants a C string has to zero the buffer first or
    // end it itself.
    if (n > size_t(nMax))
        n = size_t(nMax);
    std::memcpy(lpszBuffer, text, n);
}

// Writes over the characters out already has and does not resize it, so the caller sets its length
// beforehand. The result is 0 on every path and does not tell whether anything was copied.
int CRVNResModule::RVNLoadString(uint32_t nID, TRVString& out, int32_t nMax)
{
    char* buffer = out.GetData();
    if (nMax <= 0 || !buffer)
        return 0;
    // The copy is bounded by out's length, by nMax and by the text. With a length of 4, nMax 100
    // and id 3201 "Q&A", three bytes are copied and the fourth stays as it was.
    size_t room = out.Len() < size_t(nMax) ? out.Len() : size_t(nMax);
    const char* text = LoadString(nID);
    size_t n = std::strlen(text);
    std::memcpy(buffer, text, n < room ? n : room);
    return 0;
}

// The lead byte of each sequence fixes its length and gives the top bits, and each continuation
// byte adds six more. pos counts code points whether or not they are stored, so a first call with
// a null pOut gives the size and the second needs a capacity of that count plus one. A zero byte
// inside dwLength is decoded like any other and does not end the input.
int utf8_2_unicode(uint32_t* pOut, uint32_t dwCapacity, const char* lpszIn, uint32_t dwLength)
{
    if (!lpszIn || dwLength == 0)
        return -1;
    const uint8_t* in = reinterpret_cast<const uint8_t*>(lpszIn);
    uint32_t pos = 0;
    uint32_t i = 0;
    while (i < dwLength) {
        uint8_t lead = in[i];
        int n;
        uint32_t value;
        // Each mask keeps the length bits and the zero bit after them, so at most one branch
        // matches. 0xE2 gives 0xE0 under 0xF0, hence three bytes with 2 as the top bits. 0x80 to
        // 0xBF, 0xFE and 0xFF match no branch.
        if (lead < 0x80) {
            n = 1;
            value = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            n = 2;
            value = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            n = 3;
            value = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            n = 4;
            value = lead & 0x07;
        } else if ((lead & 0xFC) == 0xF8) {
            n = 5;
            value = lead & 0x03;
        } else if ((lead & 0xFE) == 0xFC) {
            n = 6;
            value = lead & 0x01;
        } else {
            return -7;
        }
        // Input cut short and a full output share one result, the negated length. A single byte
        // gives -8 instead, since -1 already means no input. The test comes before the
        // continuation bytes are read, which keeps the loop below inside the input.
        if (dwLength - i < uint32_t(n) || (pOut && pos >= dwCapacity))
            return n == 1 ? -8 : -n;
        for (int k = 1; k < n; ++k) {
            uint8_t c = in[i + uint32_t(k)];
            if ((c & 0xC0) != 0x80)
                return -7;
            // For E2 82 AC the value goes from 2 to 130 (2 * 64 + 2) and then to 8364 (130 * 64 +
            // 44), which is 0x20AC.
            value = (value << 6) | (c & 0x3F);
        }
        if (pOut)
            pOut[pos] = value;
        ++pos;
        i += uint32_t(n);
    }
    if (pOut) {
        // The loop may use up the last unit, so the room for the zero is tested separately. Three
        // code points with a capacity of 3 are all stored, yet the result is -8 and the output has
        // no terminator.
        if (pos >= dwCapacity)
            return -8;
        pOut[pos] = 0;
    }
    return int(pos);
}

// Picks the shortest length that holds each value and fills its bytes from the last to the first.
// With a null lpszOut the count leaves out the terminating zero, so the buffer needs one byte
// more. After an error the characters already written stay, unterminated.
int unicode_2_utf8(char* lpszOut, uint32_t dwCapacity, const uint32_t* pIn, uint32_t dwCount)
{
    if (!pIn || dwCount == 0)
        return -1;
    uint32_t pos = 0;
    for (uint32_t i = 0; i < dwCount; ++i) {
        uint32_t v = pIn[i];
        int n;
        if (v >= 0x7FFFFFFFu)
            return -7;
        // The limits follow from the payload bits: two bytes carry 5 + 6 = 11, three carry 16,
        // four 21, five 26 and six 31. 0x20AC is below 0x10000 and takes three.
        if (v < 0x80)
            n = 1;
        else if (v < 0x800)
            n = 2;
        else if (v < 0x10000)
            n = 3;
        else if (v < 0x200000)
            n = 4;
        else if (v < 0x4000000)
            n = 5;
        else
            n = 6;
        // A character is let in only when it fits, so pos never exceeds dwCapacity and the
        // unsigned subtraction cannot wrap.
        if (lpszOut && dwCapacity - pos < uint32_t(n))
            return n == 1 ? -8 : -n;
        if (lpszOut) {
            uint8_t* out = reinterpret_cast<uint8_t*>(lpszOut) + pos;
            if (n == 1) {
                out[0] = uint8_t(v);
            } else {
                static const uint8_t kLead[7] = {0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
                // After n - 1 shifts the bits left in v fit beside the lead marker. 0x20AC gives
                // AC, then 82, and the remaining 2 joins 0xE0 as E2.
                for (int k = n - 1; k > 0; --k) {
                    out[k] = uint8_t(0x80 | (v & 0x3F));
                    v >>= 6;
                }
                out[0] = uint8_t(kLead[n] | v);
            }
        }
        pos += uint32_t(n);
    }
    if (lpszOut) {
        if (pos >= dwCapacity)
            return -8;
        lpszOut[pos] = 0;
    }
    return int(pos);
}

// Since the length is ignored, the text has to end with a zero byte.
TRVString Utf82TRVString(const char* lpszText, uint32_t)
{
    return TRVString(lpszText);
}

TRVString Ansi2TRVString(const char* lpszText, uint32_t)
{
    return TRVString(lpszText);
}

// Hour 15 gives 3 with the flag set, and 12 stays 12 with the flag set. A null pPm skips the flag,
// and the hour's range is not checked.
int RVNTwelveHour(int hour24, bool* pPm)
{
    if (pPm)
        *pPm = hour24 >= 12;
    return hour24 > 12 ? hour24 - 12 : hour24;
}
