// The attachment client of a sharing session and its user record.
#include "appshare/common/AsArmClient.h"

#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/tshapi/TsWire.h"
#include "appshare/common/AsTrace.h"
#include "appshare/common/XAsPresenting.h"
#include "common/BigEndian.h"
#include "common/LittleEndian.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace appshare {

namespace {

constexpr char kUnit[] = "AsArmClient.cpp";
// Roster options of the enrolment.
constexpr uint32_t kRosterOptionPresenter = 3;
constexpr uint32_t kRosterOptionViewer = 0;
constexpr uint32_t kEnrollKind = 4;
// Controller configuration: the next send is not enciphered; its record is
// the application entity's handle and this value.
constexpr int32_t kConfigPlainSend = -212;
constexpr uint32_t kConfigPlainSendValue = 4;
constexpr uint32_t kOsVersion = 0x50006;
// The package head: version, type and flag word.
constexpr uint32_t kPackageHead = 8;
// What one package can carry behind its head.
constexpr uint32_t kPackageRoom = kAsGZipBufferSize - kPackageHead;
// An inflated package of this size and more is not taken.
constexpr uint32_t kInflatedLimit = kAsGZipBufferSize - 1;
// A unit holds at least its own flag word and four bytes of body; HandleLiveData stops at a
// shorter one.
constexpr uint32_t kBatchUnitMin = 8;
// A send failed because the node's queue overflowed; the session clears its
// caches.
constexpr int32_t kArmSendOverflow = -2;
// SendRawData takes priorities 0 to 3 and answers 3 for anything higher.
constexpr uint32_t kMaxPriority = 3;

// Gives null for a null text and also when the allocation fails, so null does not tell which of
// the two happened. The copy takes n + 1 bytes to bring the terminator along.
std::unique_ptr<char[]> CopyString(const char* s)
{
    if (!s)
        return nullptr;
    const size_t n = std::strlen(s);
    std::unique_ptr<char[]> p(new (std::nothrow) char[n + 1]);
    if (p)
        std::memcpy(p.get(), s, n + 1);
    return p;
}

}  // namespace

CXAsUser::CXAsUser()
{
    std::memset(UserName, 0, 256);
}

// The name length must be set first, since it bounds the copy: with a length of 5, "Alexander" is
// kept as "Alexa", and with the initial length of 0 nothing is copied. Lengths stay below
// kMaxNameLen, so the cleared array keeps at least one zero behind the name.
void CXAsUser::SetUserName(const char* s)
{
    std::memset(UserName, 0, sizeof(UserName));
    if (!s)
        return;
    const size_t n = std::min(size_t(m_nUserNameLen), std::strlen(s));
    std::memcpy(UserName, s, n);
}

namespace {

// The parameter is a copy, so turning its bytes in place leaves the caller's value alone.
void PutBe16(CByteStream& stream, uint16_t v)
{
    XAsSwapByteOrder(&v, 2, XAS_BIG_ENDIAN, XAsGetMachineByteOrder());
    stream.WriteBytes(&v, 2);
}

void PutBe32(CByteStream& stream, uint32_t v)
{
    XAsSwapByteOrder(&v, 4, XAS_BIG_ENDIAN, XAsGetMachineByteOrder());
    stream.WriteBytes(&v, 4);
}

uint16_t GetBe16(CByteStream& stream)
{
    // Starting from 0 keeps the result defined when the stream has too few bytes left.
    uint16_t v = 0;
    stream.ReadBytes(&v, 2);
    XAsSwapByteOrder(&v, 2, XAsGetMachineByteOrder(), XAS_BIG_ENDIAN);
    return v;
}

uint32_t GetBe32(CByteStream& stream)
{
    uint32_t v = 0;
    stream.ReadBytes(&v, 4);
    XAsSwapByteOrder(&v, 4, XAsGetMachineByteOrder(), XAS_BIG_ENDIAN);
    return v;
}

}  // namespace

void CXAsUser::SerializeTo(CByteStream& stream) const
{
    // The fixed part is 4 bytes of length, 2 of version and eleven values of 4 bytes, 50 in all; a
    // name of 4 bytes gives a record of 54. The room is tested once, before the first write, so a
    // stream never receives half a record.
    const uint32_t dwLength = kFixedSize + uint32_t(m_nUserNameLen);
    if (stream.Left() < OXLONG(dwLength))
        return;
    PutBe32(stream, dwLength);
    PutBe16(stream, kRecordVersion);
    // The order is the wire format: SerializeFrom reads the values back in the same sequence. The
    // name length comes last because a record without a name ends just before it, at 46 bytes.
    for (uint32_t v : {m_dwUserType, m_dwNodeId, m_dwUserId, uint32_t(m_osType), m_osVersion,
                       uint32_t(m_nDesktopXRes), uint32_t(m_nDesktopYRes), uint32_t(m_nDesktopXSize),
                       uint32_t(m_nDesktopYSize), uint32_t(m_nColorBitCount), uint32_t(m_nUserNameLen)})
        PutBe32(stream, v);
    stream.WriteBytes(UserName, m_nUserNameLen);
}

bool CXAsUser::SerializeFrom(CByteStream& stream)
{
    std::memset(UserName, 0, 256);
    // Length and version, then the ten fields (46 bytes); fewer bytes left
    // than the fields need read nothing.
    constexpr uint32_t kNoNameSize = 46;
    // Kept so that a refused record can be handed back unread and an accepted one can be skipped
    // by its stored length.
    const OXLONG lStart = stream.Tell();
    const uint32_t dwLeft = uint32_t(std::max<OXLONG>(stream.Left(), 0));
    if (dwLeft < kNoNameSize)
        return true;
    const uint32_t dwLength = GetBe32(stream);
    const uint16_t wVersion = GetBe16(stream);
    // A record longer than 46 bytes must also have its name length in the stream. With a stored
    // length of 60 but only 48 bytes left, the record is refused here, before a field has been
    // changed.
    if (wVersion != kRecordVersion || dwLength < kNoNameSize || (dwLength > kNoNameSize && dwLeft < kFixedSize)) {
        // Since the return value is true here as well, only the unmoved cursor shows the caller
        // that nothing was taken.
        stream.Seek(lStart);
        return true;
    }
    m_dwUserType = GetBe32(stream);
    m_dwNodeId = GetBe32(stream);
    m_dwUserId = GetBe32(stream);
    // The value is not checked against the listed systems. The enum has uint32_t as its underlying
    // type, so an unlisted number is kept as it came.
    m_osType = XAsOsType(GetBe32(stream));
    m_osVersion = GetBe32(stream);
    m_nDesktopXRes = int32_t(GetBe32(stream));
    m_nDesktopYRes = int32_t(GetBe32(stream));
    m_nDesktopXSize = int32_t(GetBe32(stream));
    m_nDesktopYSize = int32_t(GetBe32(stream));
    m_nColorBitCount = int32_t(GetBe32(stream));
    // The ten fields end exactly at byte 46, so the cursor already stands behind the record and
    // needs no seek.
    if (dwLength == kNoNameSize) {
        m_nUserNameLen = 0;
        return true;
    }
    const uint32_t dwNameLen = GetBe32(stream);
    // The comparison is made while the value is still unsigned, before it is narrowed to int. A
    // stored length of 5000 becomes 1023, which leaves room for the terminating zero.
    SetUserNameLen(dwNameLen >= uint32_t(kMaxNameLen) ? kMaxNameLen - 1 : int(dwNameLen));
    // The copy no longer than the record, nor than the bytes left; the
    // stored length stays, and the stream goes past the whole record.
    const uint32_t dwTaken = std::min(dwLength, dwLeft);
    const uint32_t dwAvail = dwTaken - kFixedSize;
    stream.ReadBytes(UserName, std::min(uint32_t(m_nUserNameLen), dwAvail));
    // The cursor is placed from the record's start and not from where the name ended. With a
    // stored length of 60 and a name of 4 bytes, reading stops at 54 and the seek goes on to 60,
    // where the next record would begin.
    stream.Seek(lStart + OXLONG(dwTaken));
    return true;
}

CASArmClient::CASArmClient(CXAsSession* pSession) : m_pSession(pSession)
{
    OX_ASSERT(kUnit, pSession);
}

// With the state already idle, Close skips its trace about the extension hook, and the reason of 0
// that Cleanup passes keeps OnDisconnected from being called during destruction.
CASArmClient::~CASArmClient()
{
    m_state = ASCE_IDLE;
    Cleanup();
}

// Fills in the machine's part of the enrolment record; ApeAttachConfirm adds node, user id and
// name. The user type also picks the roster option there, so this has to run before the attach is
// confirmed.
int CASArmClient::SetArmEnrollUserInfo(uint32_t nUserType, int nDesktopWidth, int nDesktopHeight, int depth)
{
    m_armEnrollUserInfo.SetUserType(nUserType);
    m_armEnrollUserInfo.SetOsType(XAsOsSolarisSparc);
    m_armEnrollUserInfo.SetOsVersion(kOsVersion);
    m_armEnrollUserInfo.SetDesktopResolution(nDesktopWidth, nDesktopHeight);
    m_armEnrollUserInfo.SetDesktopSize(nDesktopWidth, nDesktopHeight);
    m_armEnrollUserInfo.SetColorNumber(depth);
    return 0;
}

// Starts the sequence attach, enrol, connected. In a live meeting a return of 0 only means that
// the attach was accepted for processing: ApeAttachConfirm then enrols, and ApeEnrollConfirm turns
// the state to connected.
int CASArmClient::Initialize(const char* serverAddress, const char* node_name, uint32_t node_id, uint16_t conf_handle,
                             uint32_t session_handle)
{
    m_lpServerAddr = CopyString(serverAddress);
    m_lpNodeName = CopyString(node_name);
    m_conf_handle = conf_handle;
    m_session_handle = session_handle;
    m_node_id = node_id;
    // The buffer outlives Close, so a second Initialize finds it and allocates nothing.
    if (!m_pGZipBuf)
        m_pGZipBuf.reset(new (std::nothrow) uint8_t[kAsGZipBufferSize]);
    if (!m_pGZipBuf) {
        XTorvaSessionTrace("Arm.Init - alloc GZIP buffer failed");
        return 1;
    }
    if (m_pArmNodeController) {
        m_pArmNodeController->Destroy();
        m_pArmNodeController = nullptr;
    }
    if (m_pSession && m_pSession->GetSessionType() == XmASOfflineViewSession) {
        // Playback: no conference; the enrolment is confirmed here.
        m_userId = node_id;
        ARMSessionResource resource = {0, nullptr, 0, session_handle, 0};
        // Playback takes the same last step as a live meeting, so the session receives
        // ArmConnected before Initialize returns.
        ApeEnrollConfirm(0, 0, 1, &resource);
        return 0;
    }
    // A missing session, a missing accessor and an accessor that yields no controller all end in
    // the same result, 2.
    const IArmGetNodeController pfnGet = m_pSession ? m_pSession->GetNodeControllerAccessor() : nullptr;
    m_pArmNodeController = pfnGet ? pfnGet(serverAddress) : nullptr;
    if (!m_pArmNodeController) {
        XTorvaSessionTrace("Arm.Init - get node controller failed");
        return 2;
    }
    // This object is registered as the sink for the callbacks, and the handle filled in here
    // identifies the attachment in the later calls to the controller.
    const int32_t rc = m_pArmNodeController->ApeAttach(this, nullptr, conf_handle, &m_ape_handle);
    if (rc != 0) {
        XTorvaSessionTrace("Arm.Init - ApeAttach failed %d", rc);
        // Close clears the ids and reports reason 6 through OnDisconnected; the caller still gets
        // the controller's own error.
        Close(6);
        return rc;
    }
    SetState(ASCE_CONNECTING);
    return 0;
}

// The reasons passed in this class are 6 for a refused attach, 7 for a failed attach confirmation,
// 8 for a failed enrolment request, 9 for a failed enrolment confirmation and 10 for a detach by
// the conference; 0 closes without a report. The user list and the buffer stay until Cleanup.
void CASArmClient::Close(int reason)
{
    if (m_state == ASCE_CONNECTED)
        XTorvaSessionTrace("Arm.Close - Try to disable extension hook");
    if (m_pArmNodeController) {
        // The detach needs the handle, so it comes before the ids are cleared. The pointer is set
        // to null afterwards, which lets a repeated Close pass over this block.
        m_pArmNodeController->ApeDetach(m_ape_handle);
        m_pArmNodeController->Destroy();
        m_pArmNodeController = nullptr;
    }
    m_node_id = 0;
    m_conf_handle = 0;
    m_session_handle = 0;
    m_ape_handle = 0;
    m_userId = 0;
    m_session_Id = 0;
    m_server_user_Id = 0;
    m_presenter_user_Id = 0;
    m_presenter_node_Id = 0;
    // Set before OnDisconnected, so that an override already finds the client closing and its
    // sends refused.
    m_state = ASCE_CLOSING;
    if (reason)
        OnDisconnected(reason);
}

// The client can be used again afterwards: Initialize copies the names anew, and it and
// HandleASPduData allocate the buffer again when it is gone.
void CASArmClient::Cleanup()
{
    Close(0);
    m_pGZipBuf.reset();
    m_lpServerAddr.reset();
    m_lpNodeName.reset();
    while (!m_ChannelUserList.empty())
        m_ChannelUserList.pop_back();
}

void CASArmClient::SetState(int state)
{
    XTorvaSessionTrace("Arm.SetState - ASCE change state to %d", state);
    m_state = state;
}

// Works in three steps: decipher when bCrypt is 1, inflate when the flag word is not 0, then hand
// the result to the session. The unit starts at its flag word, so the caller has already taken off
// version and type.
bool CASArmClient::HandleASPduData(const uint8_t* lpData, uint32_t dwSize, const uint8_t* lpOptData,
                                   uint32_t dwOptSize, int bCrypt)
{
    // A deciphered copy comes from the C heap.
    std::unique_ptr<unsigned char, decltype(&std::free)> plain(nullptr, &std::free);
    if (bCrypt == 1) {
        if (!m_pSession || !lpData)
            return false;
        unsigned char* pOut = nullptr;
        unsigned long nOut = 0;
        const int rc = m_pSession->DecryptAesData(const_cast<unsigned char*>(lpData), dwSize, pOut, nOut);
        // Ownership is taken before the result is looked at, so that output left by a failed call
        // is freed too.
        plain.reset(pOut);
        if (rc != 0 || !pOut || nOut > UINT32_MAX) {
            XTorvaSessionTrace("DecryptAesData error!");
            return false;
        }
        // From here on the deciphered copy is the unit. It has to live until the return, because
        // an uncompressed body is passed to the session straight from it.
        lpData = pOut;
        dwSize = uint32_t(nOut);
    }
    if (!lpData || dwSize < 4)
        return false;
    // A flag word of 0 means that the body follows as it is; another value marks it as gzip and is
    // the original size as BuildPackage writes it. That size only appears in the trace below: the
    // length used comes from the inflating itself.
    const uint32_t dwFlag = TSLoadDWORD(lpData);
    // The batch mark is valid only in a package's own head, where HandleLiveData splits it; inside
    // a unit it is refused, so batches do not nest.
    if (dwFlag == kAsPackageBatch) {
        XTorvaSessionTrace("ARM.HandleAsPdu - invalid data dwFlag=%d", int(dwFlag));
        return false;
    }
    const uint8_t* pBody = lpData + 4;
    uint32_t dwBody = dwSize - 4;
    if (dwFlag != 0) {
        if (!m_pGZipBuf)
            m_pGZipBuf.reset(new (std::nothrow) uint8_t[kAsGZipBufferSize]);
        uint32_t dwOut = kAsGZipBufferSize;
        if (!m_pGZipBuf ||
            TsGZipDecompress(const_cast<uint8_t*>(pBody), m_pGZipBuf.get(), dwBody, &dwOut) != 0) {
            XTorvaSessionTrace(
                "Arm.HandleAsData - Decompress data failed, compress data size=%d, uncompress data size=%d",
                int(dwBody), int(dwFlag));
            return false;
        }
        // A result of 512,011 bytes still passes; one that fills the whole buffer of 512,012 is
        // dropped.
        if (dwOut > kInflatedLimit)
            return false;
        // These bytes lie in the buffer that BuildPackage also writes to, so they hold only until
        // the next package is inflated or built.
        pBody = m_pGZipBuf.get();
        dwBody = dwOut;
    }
    if (!m_pSession) {
        XTorvaSessionTrace("Arm.HandleAsData - invalid session");
        return false;
    }
    return m_pSession->HandleAsPdu(const_cast<uint8_t*>(pBody), long(dwBody), const_cast<uint8_t*>(lpOptData),
                                   long(dwOptSize)) == 0;
}

// Common path of both data callbacks: checks the package head, then passes the single unit, or
// each unit of a batch, to HandleASPduData. The name in lpszWho serves the traces only.
int CASArmClient::HandleLiveData(const char* lpszWho, const uint8_t* data, uint32_t dwLength, const uint8_t* opt,
                                 uint32_t dwOptLength)
{
    if (!data || dwLength == 0) {
        // Optional data may arrive alone; the session then gets it with no package bytes.
        if (opt && dwOptLength) {
            XTorvaSessionTrace("Arm.%s - data=%p, size=%d,optdata=%p,opt_size=%d", lpszWho,
                               static_cast<const void*>(data), int(dwLength), static_cast<const void*>(opt),
                               int(dwOptLength));
            if (m_pSession)
                m_pSession->HandleAsPdu(nullptr, 0, const_cast<uint8_t*>(opt), long(dwOptLength));
        } else {
            XTorvaSessionTrace("Arm.%s - invalid data=%p, size=%d", lpszWho, static_cast<const void*>(data),
                               int(dwLength));
        }
        return 0;
    }
    // Counts the package as received, head included and before inflating. Packages of an unknown
    // type count as well, optional data does not, and the 32-bit total wraps around.
    m_dwReceivedBytes += dwLength;
    // Each field is read only when the length covers it, so a cut-off package can still be traced,
    // with 0 for what is missing. The version is traced but not checked.
    const uint16_t wVersion = dwLength >= 2 ? BeRead16(data) : 0;
    const uint16_t wType = dwLength >= 4 ? BeRead16(data + 2) : 0;
    if (dwLength < kPackageHead || (wType != kAsPackagePlain && wType != kAsPackageCiphered)) {
        XTorvaSessionTrace("ARM.%s - Unknown PDU received ver=%d, type=%d", lpszWho, wVersion, wType);
        return 1;
    }
    if (wType == kAsPackageCiphered) {
        // The flag word is enciphered with the body: no batch can be told.
        HandleASPduData(data + 4, dwLength - 4, opt, dwOptLength, 1);
        return 0;
    }
    if (TSLoadDWORD(data + 4) != kAsPackageBatch) {
        HandleASPduData(data + 4, dwLength - 4, opt, dwOptLength, 0);
        return 0;
    }
    // A batch: length-prefixed units, ended by a length of 0.
    uint32_t pos = kPackageHead;
    // The position never exceeds the length, so the subtraction cannot wrap. A package of 28 bytes
    // with one unit of 12 runs like this: length at 8, unit from 12 to 24, closing 0 at 24, end at
    // 28.
    while (dwLength - pos >= 4) {
        const uint32_t dwUnit = TSLoadDWORD(data + pos);
        pos += 4;
        // A length that cannot be right ends the walk, since the start of the next unit would be
        // unknown; units already handed over stay handled.
        if (dwUnit == 0 || dwUnit < kBatchUnitMin || dwUnit > dwLength - pos)
            break;
        // Each unit begins with its own flag word and may be compressed separately. The result is
        // ignored, so one dropped unit does not hold back those behind it.
        HandleASPduData(data + pos, dwUnit, opt, dwOptLength, 0);
        pos += dwUnit;
    }
    return 0;
}

int32_t CASArmClient::ApeDataIndicationEx(uint32_t, uint32_t, uint32_t, int16_t, uint8_t* data, uint32_t dwLength,
                                          uint8_t* opt, uint32_t dwOptLength)
{
    return HandleLiveData("ApeDataIndicationEx", data, dwLength, opt, dwOptLength);
}

int32_t CASArmClient::ApeDataIndication(uint32_t, uint32_t, uint32_t, int16_t, uint8_t* data, uint32_t dwLength)
{
    if (!data || dwLength == 0) {
        XTorvaSessionTrace("Arm.ApeDataIndication - invalid data=%p, size=%d", static_cast<const void*>(data),
                           int(dwLength));
        return 0;
    }
    // A package of unknown type ends here, without the closing call to the session. A known type
    // whose content was dropped still returns 0 and gets that call.
    if (HandleLiveData("ApeDataIndication", data, dwLength, nullptr, 0) != 0)
        return 0;
    if (m_pSession)
        m_pSession->HandleNoMoreAsPdu();
    return 0;
}

int32_t CASArmClient::ApeBufferFullIndication(uint32_t ape_handle, uint32_t full_user_Id, uint32_t buffered_size)
{
    XTorvaSessionTrace("ARM.ApeBufferFullIndication - ape_hdl=%x, user_id=%x, buffer_size=%d", ape_handle,
                       full_user_Id, int(buffered_size));
    // The limit itself is still allowed: 900,000 buffered bytes pass, 900,001 reach the session.
    if (buffered_size > kAsFlowControlSize && m_pSession)
        m_pSession->FlowControl(full_user_Id, buffered_size);
    return 0;
}

// Second step of the live sequence: completes the user record with the id just received,
// serializes it and sends it along with the enrolment.
int32_t CASArmClient::ApeAttachConfirm(uint32_t, int16_t result, uint32_t userId)
{
    XTorvaSessionTrace("Arm.ApeAttachConfirm - Received event ApeAttachConfirm. result=%d", result);
    if (result != 0) {
        Close(7);
        return 0;
    }
    m_userId = userId;
    m_armEnrollUserInfo.SetNodeID(m_node_id);
    m_armEnrollUserInfo.SetUserID(userId);
    const char* lpszName = m_lpNodeName ? m_lpNodeName.get() : "";
    // The length goes in before the name because SetUserName copies by it. A node name of 2,000
    // characters is enrolled with its first 1,023.
    m_armEnrollUserInfo.SetUserNameLen(int(std::min(std::strlen(lpszName), size_t(CXAsUser::kMaxNameLen - 1))));
    m_armEnrollUserInfo.SetUserName(lpszName);
    // Sized to exactly what SerializeTo needs; one byte less and it would write nothing.
    std::vector<uint8_t> record(CXAsUser::kFixedSize + uint32_t(m_armEnrollUserInfo.GetUserNameLen()));
    CByteStream stream(record.data(), OXLONG(record.size()));
    m_armEnrollUserInfo.SerializeTo(stream);
    XTorvaSessionTrace("Username=%s m_armEnrollUserInfo.GetUserName=%s", lpszName, m_armEnrollUserInfo.GetUserName());
    const ARMSessionResource resource = {ARM_RESOURCE_CHANNEL, "c_session_id", 1, 0, 0};
    const uint32_t option = m_armEnrollUserInfo.GetUserType() == XAS_USER_PRESENTER ? kRosterOptionPresenter
                                                                                    : kRosterOptionViewer;
    // Without a controller the value -1 leads into the same failure path as a refused enrolment.
    const int32_t rc = m_pArmNodeController
                           ? m_pArmNodeController->ApeEnroll(m_ape_handle, kEnrollKind, m_session_handle, nullptr,
                                                             1, &resource, record.data(), uint32_t(record.size()),
                                                             option)
                           : -1;
    if (rc != 0) {
        XTorvaSessionTrace("Arm.ApeAttachConfirm - enroll failed %d", rc);
        Close(8);
    }
    return 0;
}

int32_t CASArmClient::ApeEnrollConfirm(uint32_t, int16_t result, int16_t resource_number,
                                       ARMSessionResource* resource_list)
{
    XTorvaSessionTrace("Arm.ApeEnrollConfirm - receive event ApeEnrollConfirm, result=%d, res_num=%d", result,
                       int(resource_number));
    // Both the enrolment as a whole and its first resource must have succeeded; the count and the
    // list are tested before the first entry is read.
    if (result == 0 && resource_number > 0 && resource_list && resource_list[0].result == 0) {
        // This value is the channel that ClearCommStackQueuedData and GetArmBufferLength name to
        // the controller.
        m_session_Id = resource_list[0].value;
        // The state changes before the session is told, because the send methods refuse to work in
        // any other state and the session may want to send from within ArmConnected.
        SetState(ASCE_CONNECTED);
        XTorvaSessionTrace("Arm.ApeEnrollConfirm - session id = %x", m_session_Id);
        if (m_pSession) {
            XTorvaSessionTrace("Arm.ApeEnrollConfirm - Notify session userId=%x, node_name=%s", m_userId,
                               m_lpNodeName ? m_lpNodeName.get() : "");
            m_pSession->ArmConnected(m_userId, m_lpNodeName.get());
        }
        return 0;
    }
    XTorvaSessionTrace("Arm.ApeEnrollConfirm - error");
    Close(9);
    return 0;
}

int32_t CASArmClient::ApeDetachIndication(uint32_t, int16_t reason)
{
    XTorvaSessionTrace("Arm.ApeDetachIndication - reason=%d", reason);
    Close(10);
    return 0;
}

void CASArmClient::AddRosterUser(const ARMApeRecord& record)
{
    if (!record.ape_info || record.ape_info_length == 0) {
        // A null record trips the assertion; a record with a pointer but a length of 0 is passed
        // over silently.
        OX_ASSERT(kUnit, record.ape_info);
        return;
    }
    auto user = std::make_unique<CXAsUser>();
    CByteStream stream(const_cast<uint8_t*>(record.ape_info), OXLONG(record.ape_info_length));
    user->SerializeFrom(stream);
    XTorvaSessionTrace("Arm.ApeRosterChanged.Add - user_id=%x, node_id=%x, user type=%x,os type=%d name=%s",
                       user->GetUserID(), user->GetNodeID(), user->GetUserType(), int(user->GetOsType()),
                       user->GetUserName());
    // The user id is the key. A repeated entry is dropped whole, so the session is not told twice
    // and sharing is not started again.
    if (FindUser(user->GetUserID()) >= 0) {
        XTorvaSessionTrace("This user is already in the list");
        return;
    }
    // Taken before the move. The list owns pointers, not the objects themselves, so the user stays
    // at its address even when the vector grows.
    CXAsUser* pUser = user.get();
    m_ChannelUserList.push_back(std::move(user));
    // A server is told by the lowest bit, a presenter by the exact value 2. The bit is tested
    // first, so a type of 3 counts as a server; neither kind is announced through ArmUserJoin.
    if (pUser->GetUserType() & 1) {
        XTorvaSessionTrace("New joined user is a server");
        m_server_user_Id = pUser->GetUserID();
    } else if (pUser->GetUserType() == XAS_USER_PRESENTER) {
        XTorvaSessionTrace("New joined user is a presenter");
        m_presenter_user_Id = pUser->GetUserID();
        m_presenter_node_Id = pUser->GetNodeID();
        // A session that does not present sets the buffer size for the presenter who has just
        // joined; a presenting one takes the appearance of the presenter in the roster as its
        // signal to start.
        if (m_pSession && !m_pSession->GetPresenter()) {
            if (m_pArmNodeController)
                m_pArmNodeController->ApeSetServerBufferSize(m_ape_handle, kAsFlowControlSize, m_presenter_user_Id);
        } else if (IXAsPresentingSession* presenting = Presenting()) {
            XTorvaSessionTrace("Start Sharing Session");
            presenting->StartSharingSession();
        }
    } else if (m_pSession) {
        m_pSession->ArmUserJoin(pUser->GetUserID(), const_cast<char*>(pUser->GetUserName()),
                                pUser->GetUserNameLen());
    }
    // A Java viewer reads no extension orders: the presenter samples its
    // screen for it.
    IXAsPresentingSession* presenting = Presenting();
    if (presenting && pUser->GetOsType() == XAsOsJava)
        presenting->OnSwitchToSS();
}

void CASArmClient::RemoveRosterUser(const ARMApeRecord& record)
{
    XTorvaSessionTrace("Arm.ApeRosterChanged.Remove - user_id=%x, node_id=%x", record.user_id, record.node_id);
    const int i = FindUser(record.user_id);
    if (i < 0) {
        XTorvaSessionTrace("It's not in user list");
        return;
    }
    // The session is told while the entry is still listed, so it can look up the user's node or
    // system during the call.
    if (m_pSession)
        m_pSession->ArmUserLeft(record.user_id);
    m_ChannelUserList.erase(m_ChannelUserList.begin() + i);
}

int32_t CASArmClient::ApeRosterChanged(uint32_t, uint16_t, int16_t added_roster_number, int16_t removed_roster_number,
                                       int16_t changed_roster_number, ARMApeRoster* ape_roster_list)
{
    XTorvaSessionTrace(
        "Arm.ApeRosterChanged - added_roster_number=%d, removed_roster_number=%d, changed_roster_number=%d",
        int(added_roster_number), int(removed_roster_number), int(changed_roster_number));
    if (!ape_roster_list)
        return 0;
    // A negative count names no roster.
    const int added = std::max(0, int(added_roster_number));
    // The list holds the added rosters first and the removed ones behind them. With 2 added and 1
    // removed, entries 0 and 1 add users and entry 2 removes them; changed rosters are only
    // counted in the trace.
    const int rosters = added + std::max(0, int(removed_roster_number));
    for (int r = 0; r < rosters; ++r) {
        const ARMApeRoster& roster = ape_roster_list[r];
        // Rosters of other sessions can stand in the same list; they are skipped and the walk goes
        // on.
        if (roster.session_handle != m_session_handle || !roster.ape_records)
            continue;
        for (uint32_t i = 0; i < roster.records_number; ++i) {
            if (r < added)
                AddRosterUser(roster.ape_records[i]);
            else
                RemoveRosterUser(roster.ape_records[i]);
        }
    }
    if (m_presenter_node_Id) {
        XTorvaSessionTrace("Find main AS Server ID");
        // Settles on the server that has been in the list longest, whereas AddRosterUser leaves
        // the one added last.
        for (const auto& user : m_ChannelUserList)
            if (user->GetUserType() & 1) {
                m_server_user_Id = user->GetUserID();
                XTorvaSessionTrace("Main AS server id=%x, node id=%x", user->GetUserID(), user->GetNodeID());
                break;
            }
        if (IXAsPresentingSession* presenting = Presenting())
            presenting->FlushTShareBuffers();
    }
    return 0;
}

// Lays out version and type big-endian in bytes 0 to 3, the flag word little-endian in bytes 4 to
// 7 and the body from byte 8. The result stays in the client's buffer until the next package is
// built or inflated.
uint32_t CASArmClient::BuildPackage(uint16_t wType, const uint8_t* lpData, uint32_t dwSize, const char* lpszWho)
{
    if (!m_pGZipBuf)
        return 0;
    uint8_t* buf = m_pGZipBuf.get();
    BeWrite16(buf, kAsPackageVersion);
    BeWrite16(buf + 2, wType);
    if (dwSize > kAsSendPlainLimit) {
        uint32_t dwOut = kPackageRoom;
        if (TsGZipCompress(const_cast<uint8_t*>(lpData), buf + kPackageHead, dwSize, &dwOut) == 0 &&
            dwOut <= kPackageRoom) {
            // The original size doubles as the mark for gzip and cannot be 0 here, since only data
            // above 204,800 bytes is compressed. If 300,000 bytes shrink to 90,000, the flag word
            // is 300000 and the package has 90,008 bytes.
            LeWrite32(buf + 4, dwSize);
            return kPackageHead + dwOut;
        }
        XTorvaSessionTrace("Arm.%s - Compress data failed, uncompress data size=%d,compress data size=%d", lpszWho,
                           int(dwSize), int(dwOut));
    }
    // Sent as it is: only what fits behind the head.
    if (dwSize > kPackageRoom) {
        XTorvaSessionTrace("Arm.%s - data too large for one package, size=%d", lpszWho, int(dwSize));
        return 0;
    }
    LeWrite32(buf + 4, 0);
    if (dwSize)
        std::memcpy(buf + kPackageHead, lpData, dwSize);
    return kPackageHead + dwSize;
}

int CASArmClient::SendAsData(uint32_t channelID, uint32_t priority, const uint8_t* lpData, uint32_t dwSize,
                             int bCryptFlag)
{
    // Sending while closing fails like any other state but connected.
    if (m_state != ASCE_CONNECTED || !lpData)
        return -1;
    const uint32_t dwPackage = BuildPackage(kAsPackagePlain, lpData, dwSize, "SendAsData");
    if (dwPackage == 0)
        return -1;
    // Needed only when the session has AES on and the caller did not ask for it. The setting
    // applies to the next send, so it has to come directly before it.
    if (m_pSession && m_pSession->GetAESFlag() > 0 && !bCryptFlag && m_pArmNodeController) {
        uint32_t record[2] = {m_ape_handle, kConfigPlainSendValue};
        m_pArmNodeController->Config(kConfigPlainSend, record);
    }
    return SendRawData(channelID, priority, m_pGZipBuf.get(), dwPackage);
}

int CASArmClient::SendAsDataEx(uint32_t channelID, uint32_t priority, const uint8_t* lpData, uint32_t dwSize,
                               const uint8_t* optData, uint32_t dwOptSize, int CryptFlag)
{
    // Tested before the package is built: a nested call would otherwise overwrite the buffer that
    // the outer send is still reading.
    if (m_nReentryLock) {
        XTorvaSessionTrace("Arm.SendAsDataEx - Reentry !!!!!!");
        return 1;
    }
    if (m_state != ASCE_CONNECTED || !lpData)
        return -1;
    const uint32_t dwPackage =
        BuildPackage(CryptFlag == 1 ? kAsPackageCiphered : kAsPackagePlain, lpData, dwSize, "SendAsDataEx");
    if (dwPackage == 0)
        return -1;
    if (!m_pArmNodeController)
        return 0;
    m_nReentryLock = 1;
    const uint8_t* pSend = m_pGZipBuf.get();
    uint32_t dwSend = dwPackage;
    std::unique_ptr<unsigned char, decltype(&std::free)> ciphered(nullptr, &std::free);
    if (CryptFlag == 1) {
        unsigned char* pOut = nullptr;
        unsigned long nOut = 0;
        const int rc = m_pSession ? m_pSession->EncryptAesData(m_pGZipBuf.get(), dwPackage, pOut, nOut) : -1;
        // As with deciphering, the output is owned before the result is tested, and it then lives
        // until the controller has returned from the send.
        ciphered.reset(pOut);
        if (rc != 0 || !pOut || nOut > UINT32_MAX) {
            XTorvaSessionTrace("encrypt data error!");
            // The lock must be released on this way out too, or each later send would be taken for
            // a nested one.
            m_nReentryLock = 0;
            return -1;
        }
        pSend = pOut;
        dwSend = uint32_t(nOut);
    }
    const int32_t rc = m_pArmNodeController->ApeSendDataEx(m_ape_handle, channelID, int16_t(priority), pSend, dwSend,
                                                           optData, dwOptSize, 0, 1, 1);
    m_nReentryLock = 0;
    return rc;
}

// Answers 1 for a nested call, 2 when not connected, 0 without a controller and 3 for bad
// arguments; otherwise the result is the controller's own.
int CASArmClient::SendRawData(uint32_t channelID, uint32_t priority, const uint8_t* lpData, uint32_t dwSize)
{
    if (m_nReentryLock) {
        XTorvaSessionTrace("Arm.SendRawData - Reentry !!!!!!");
        return 1;
    }
    if (m_state != ASCE_CONNECTED)
        return 2;
    if (!m_pArmNodeController)
        return 0;
    if (!lpData || dwSize == 0 || priority > kMaxPriority || channelID == 0) {
        XTorvaSessionTrace("Arm.SendRawData - Invalid parameters, lpData=%p, dwSize=%d, priority=%d, channelId=%x",
                           static_cast<const void*>(lpData), int(dwSize), int(priority), channelID);
        return 3;
    }
    m_nReentryLock = 1;
    const int32_t rc =
        m_pArmNodeController->ApeSendData(m_ape_handle, channelID, int16_t(priority), lpData, dwSize, 0, 1);
    // Released before the overflow is handled, so that the session can send again from within
    // HandleJavaClearCache.
    m_nReentryLock = 0;
    if (rc == 0)
        m_dwSentBytes += dwSize;
    else if (rc == kArmSendOverflow && m_pSession)
        m_pSession->HandleJavaClearCache();
    return rc;
}

// Passes the bytes on without package head, state test, lock or byte count, and answers 0 whatever
// the controller returned.
int CASArmClient::ApeSendData(uint32_t channelID, uint32_t priority, const uint8_t* lpData, uint32_t dwSize)
{
    if (m_pArmNodeController)
        m_pArmNodeController->ApeSendData(m_ape_handle, channelID, int16_t(priority), lpData, dwSize, 0, 1);
    return 0;
}

void CASArmClient::ClearCommStackQueuedData(uint32_t priority)
{
    if (m_state != ASCE_CONNECTED || !m_pArmNodeController)
        return;
    XTorvaSessionTrace("CASArmClient::ClearCommStatckQueuedData - priority=%d", int(priority));
    // Null data with this special size is a request and not a message: it asks for what is queued
    // at the given priority on the session's channel to be dropped.
    if (m_pArmNodeController->ApeSendData(m_ape_handle, m_session_Id, int16_t(priority), nullptr, kArmDropQueuedData, 0,
                                          1) != 0)
        XTorvaSessionTrace(">>>>>Clear communication buffered data failed<<<<<");
}

int32_t CASArmClient::Config(int32_t type, void* data)
{
    return m_pArmNodeController ? m_pArmNodeController->Config(type, data) : 0;
}

int32_t CASArmClient::GetArmBufferLength()
{
    // What is buffered on the session's channel for this attachment.
    uint32_t dwSize = 0;
    if (m_pArmNodeController)
        m_pArmNodeController->ApeGetBufferedData(m_ape_handle, m_session_Id, &dwSize);
    return int32_t(dwSize);
}

// Both the role and the type must fit: the cast gives null for a session in the presenter role
// that lacks the presenting interface, so callers test the result.
IXAsPresentingSession* CASArmClient::Presenting() const
{
    return m_pSession && m_pSession->GetPresenter() ? dynamic_cast<IXAsPresentingSession*>(m_pSession) : nullptr;
}

// Searches from the newest entry back and gives an index, or -1. The index holds only until the
// list next changes.
int CASArmClient::FindUser(uint32_t id) const
{
    for (int i = int(m_ChannelUserList.size()) - 1; i >= 0; --i)
        if (m_ChannelUserList[size_t(i)]->GetUserID() == id)
            return i;
    return -1;
}

// An unknown user gives 0, the same value that stands for no presenter node in ApeRosterChanged.
uint32_t CASArmClient::GetNodeIdByUserId(uint32_t userId) const
{
    const int i = FindUser(userId);
    return i < 0 ? 0 : m_ChannelUserList[size_t(i)]->GetNodeID();
}

// Judged by the system the user enrolled with; an id that is not in the list counts as not mobile.
bool CASArmClient::IsMobileClient(uint32_t id) const
{
    const int i = FindUser(id);
    return i >= 0 && m_ChannelUserList[size_t(i)]->GetOsType() == XAsOSIPhone;
}

}  // namespace appshare
