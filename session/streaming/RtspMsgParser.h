// Incremental parser of received RTSP text: one call takes whatever bytes
// arrived (less than a message, one, or one and the start of the next),
// creates the message class from the first word, copies start line, header
// lines and body into it and records where each known header's value lies.
// A message left incomplete is handed back with the next bytes and parsing
// resumes where it stopped, even inside a line or between a CR and its LF.
#pragma once

#include "session/streaming/RtspMsg.h"
#include "toolkit/CmDef.h"

class RtspMsgParser
{
public:
    // aMsg (null on entry) receives the message for the data's first word,
    // holding one reference; an unknown first word gives a plain RtspMsg
    // with its unknown-first-word flag set. Always TRUE.
    static BOOL CreateRtspMsg(const char* aData, DWORD aBytesNeedtoDecode, RtspMsg*& aMsg);

    // Parses into a new message, or into aSavedMsg when given; aMsg receives
    // the message with one reference for the caller, aBytesDecoded the bytes
    // used. The caller reads the message's completion and unknown-word flags.
    // A message whose Content-Length cannot frame a body (negative, huge or
    // not a number) stays at RTSP_MSG_HEADERS_COMPLETE and takes no body.
    static void PreParse(const char* aData, DWORD aBytesNeedtoDecode, DWORD& aBytesDecoded, RtspMsg* aSavedMsg,
                         RtspMsg*& aMsg);

private:
    static void ParseHeaders(RtspMsg* aMsg, CharDataParser& aParser, DWORD& aBytesDecoded);
    static void ParseBody(RtspMsg* aMsg, const char* aData, DWORD aBytesNeedtoDecode, DWORD& aBytesDecoded);
};
