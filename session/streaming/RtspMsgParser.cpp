// Incremental RTSP message parsing.
#include "session/streaming/RtspMsgParser.h"

#include "toolkit/CmTrace.h"

BOOL RtspMsgParser::CreateRtspMsg(const char* aData, DWORD aBytesNeedtoDecode, RtspMsg*& aMsg)
{
    CM_ASSERTE(!aMsg);
    CM_ASSERTE(aData);
    CM_ASSERTE(aBytesNeedtoDecode > 0);
    CharData word(aData, 0);
    if (aData && aBytesNeedtoDecode > 0) {
        CharData text(aData, aBytesNeedtoDecode);
        CharDataParser parser(&text);
        parser.GetNextWord(&word);
    }
    RtspMsg* pMsg = nullptr;
    if (word.IsEqualNoCase("RTSP", 4)) {
        pMsg = new RtspResponse();
    } else {
        switch (RtspUtil::GetMethodInNumber(word)) {
        case RTSP_ANNOUNCE_MTHD:
            pMsg = new RtspAnnounceMsg();
            break;
        case RTSP_DESCRIBE_MTHD:
            pMsg = new RtspDescribeMsg();
            break;
        case RTSP_PLAY_MTHD:
            pMsg = new RtspPlayMsg();
            break;
        case RTSP_RECORD_MTHD:
            pMsg = new RtspRecordMsg();
            break;
        case RTSP_SETUP_MTHD:
            pMsg = new RtspSetupMsg();
            break;
        case RTSP_TEARDOWN_MTHD:
            pMsg = new RtspTeardownMsg();
            break;
        case RTSP_PAUSE_MTHD:
            pMsg = new RtspPauseMsg();
            break;
        case RTSP_OPTIONS_MTHD:
            pMsg = new RtspOptionsMsg();
            break;
        case RTSP_SET_PARAMETER_MTHD:
            pMsg = new RtspSetParameterMsg();
            break;
        case RTSP_GET_PARAMETER_MTHD:
        case RTSP_REDIRECT_MTHD:
            pMsg = new RtspRequest();
            break;
        default:
            pMsg = new RtspMsg();
            pMsg->SetFirstWordUnknown(TRUE);
            break;
        }
    }
    pMsg->AddReference();
    aMsg = pMsg;
    return TRUE;
}

namespace {

// The next line; a line that ends in a CR at the very end of the data is
// partial, since its LF may come with the next bytes.
BOOL TakeLine(CharDataParser& aParser, CharData& aLine)
{
    const BOOL complete = aParser.GetNextLine(&aLine);
    if (complete && aParser.AtEnd() && aLine.GetPtr()[aLine.GetLen() - 1] == '\r')
        return FALSE;
    return complete;
}

} // namespace

void RtspMsgParser::PreParse(const char* aData, DWORD aBytesNeedtoDecode, DWORD& aBytesDecoded, RtspMsg* aSavedMsg,
                             RtspMsg*& aMsg)
{
    aBytesDecoded = 0;
    CM_ASSERTE(!aMsg);
    CM_ASSERTE_RETURN_VOID(aData && aBytesNeedtoDecode > 0);
    if (aSavedMsg) {
        aMsg = aSavedMsg;
        aMsg->AddReference();
        CM_ASSERTE_RETURN_VOID(aMsg->GetCompletionFlag() != RTSP_MSG_COMPLETE);
    } else {
        aMsg = nullptr;
        CreateRtspMsg(aData, aBytesNeedtoDecode, aMsg);
        if (aMsg->GetFirstWordUnknown())
            return;
    }
    RtspMsg* pMsg = aMsg;

    CharData text(aData, aBytesNeedtoDecode);
    CharDataParser parser(&text);
    if (pMsg->m_CompletionFlag == RTSP_MSG_NEW) {
        CharData line;
        const BOOL complete = TakeLine(parser, line);
        pMsg->m_StartLine.append(line.GetPtr(), line.GetLen());
        aBytesDecoded += line.GetLen();
        if (!complete)
            return;
        pMsg->m_CompletionFlag = RTSP_MSG_STRTLINE_COMPLETE;
    }
    if (pMsg->m_CompletionFlag < RTSP_MSG_HEADERS_COMPLETE) {
        ParseHeaders(pMsg, parser, aBytesDecoded);
        if (pMsg->m_CompletionFlag < RTSP_MSG_HEADERS_COMPLETE)
            return;
    }
    ParseBody(pMsg, aData, aBytesNeedtoDecode, aBytesDecoded);
}

void RtspMsgParser::ParseHeaders(RtspMsg* aMsg, CharDataParser& aParser, DWORD& aBytesDecoded)
{
    const char* headerStart = aParser.GetCurPtr();
    size_t lineOffset = aMsg->m_Headers.size() - aMsg->m_IncompHeader.size();
    DWORD count = aMsg->m_NumHeader;
    auto keepHeaderBytes = [&]() {
        aMsg->m_Headers.append(headerStart, static_cast<size_t>(aParser.GetCurPtr() - headerStart));
        aMsg->m_NumHeader = count;
    };
    while (!aParser.AtEnd()) {
        CharData line;
        if (!TakeLine(aParser, line)) {
            aMsg->m_IncompHeader.append(line.GetPtr(), line.GetLen());
            aBytesDecoded += line.GetLen();
            keepHeaderBytes();
            return;
        }
        aBytesDecoded += line.GetLen();
        CharData work = line;
        if (!aMsg->m_IncompHeader.empty()) {
            aMsg->m_IncompHeader.append(line.GetPtr(), line.GetLen());
            work.Set(aMsg->m_IncompHeader.data(), static_cast<DWORD>(aMsg->m_IncompHeader.size()));
        } else {
            ++count;
        }
        if (work.IsEmptyLine()) {
            keepHeaderBytes();
            aMsg->m_IncompHeader.clear();
            aMsg->m_CompletionFlag = RTSP_MSG_HEADERS_COMPLETE;
            return;
        }
        CharDataParser lineParser(&work);
        CharData name;
        lineParser.GetNextWord(&name);
        const RtspHeadersType type = RtspUtil::GetHeaderInNumber(name);
        if (type != RTSP_UNKNOWN_HDR) {
            HeaderValueData entry = {-1, 0};
            CharData colon;
            if (lineParser.ParseThru(&colon, ':')) {
                CharData spaces;
                lineParser.GetThruSpaces(&spaces);
                const size_t valueOffset = lineOffset + name.GetLen() + colon.GetLen() + spaces.GetLen();
                entry.offset = static_cast<int32_t>(valueOffset);
                entry.len = static_cast<DWORD>(lineOffset + work.GetLen() - valueOffset);
            }
            aMsg->m_HeaderMap[type] = entry;
        }
        lineOffset += work.GetLen();
        aMsg->m_IncompHeader.clear();
    }
    keepHeaderBytes();
    CM_INFO_TRACE("RtspMsgParser::PreParse->Incomplete RTSP message");
}

void RtspMsgParser::ParseBody(RtspMsg* aMsg, const char* aData, DWORD aBytesNeedtoDecode, DWORD& aBytesDecoded)
{
    const int32_t contentLength = aMsg->GetContentLength();
    if (contentLength < 0)
        return;
    if (contentLength == 0) {
        aMsg->m_HasBody = FALSE;
        aMsg->m_CompletionFlag = RTSP_MSG_COMPLETE;
        return;
    }
    const size_t missing = static_cast<size_t>(contentLength) - aMsg->m_MsgBody.size();
    const size_t remaining = aBytesNeedtoDecode - aBytesDecoded;
    const size_t take = missing > remaining ? remaining : missing;
    aMsg->m_HasBody = TRUE;
    aMsg->m_MsgBody.append(aData + aBytesDecoded, take);
    aBytesDecoded += static_cast<DWORD>(take);
    if (take == missing)
        aMsg->m_CompletionFlag = RTSP_MSG_COMPLETE;
}
