// The attachment of a sharing session to its conference. In playback it
// confirms its own enrolment and unpacks each recorded sharing package
// (flag word, optional gzip) for its session; in a live meeting it attaches
// and enrols through the conference layer's node controller, sends and
// receives sharing packages and keeps the other users of the session.
#pragma once

#include "appshare/common/ArmInterface.h"
#include "appshare/common/XAsSession.h"
#include "appshare/protocol/tshapi/TsHooks.h"
#include "base/OXByteStream.h"
#include "t120/ArmUser.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace appshare {

class IXAsPresentingSession;

enum XAsOsType : uint32_t {
    XAsOsSolarisSparc = 21,
    XAsOsJava = 100,
    XAsOSIPhone = 102,
};

enum : uint32_t {
    XAS_USER_PRESENTER = 2,
    XAS_USER_VIEWER = 8,
};

// The module's byte stream over lSize bytes of a caller's buffer: raw bytes
// copied at the cursor, which they advance; callers turn byte order with
// XAsSwapByteOrder (AsTrace.h). It never reads or writes past its bytes
// (base/OXByteStream.h).
class CByteStream : public COXByteStream {
public:
    CByteStream(unsigned char* pBuf, OXLONG lSize) : COXByteStream(pBuf, lSize) {}
    // The bytes from the cursor to the end.
    OXLONG Left() const { return GetSize() - Tell(); }
    void WriteBytes(const void* pData, OXLONG lSize) { Write(pData, lSize); }
    void ReadBytes(void* pData, OXLONG lSize) { Read(pData, lSize); }
};

// A user of a sharing session as the rosters carry it: the conference's
// record (t120/ArmUser.h) with the user's name.
// Its accessors are virtual, those of the record first.
class CXAsUser : public CArmUserVirtualRecord<XAsOsType> {
public:
    static constexpr int kMaxNameLen = 1024;
    static constexpr uint16_t kRecordVersion = 256;
    // Record length without the name.
    static constexpr uint32_t kFixedSize = 50;

    CXAsUser();
    ~CXAsUser() override = default;
    // Lengths of 1,024 and more become 1,023 (a negative one too).
    virtual void SetUserNameLen(int n) { m_nUserNameLen = n >= 0 && n < kMaxNameLen ? n : kMaxNameLen - 1; }
    virtual int GetUserNameLen() const { return m_nUserNameLen; }
    // Copies the name length's bytes (no more than the text holds).
    virtual void SetUserName(const char* s);
    virtual const char* GetUserName() const { return UserName; }
    // Writes the record at the stream's cursor, big-endian: length (50 +
    // name length), version 256, the ten fields, the name length and the
    // name without terminator (a stream too short for it writes nothing
    // further).
    virtual void SerializeTo(CByteStream& stream) const;
    // Reads a record of length 46 (no name) or 47 and more, version 256, at
    // the stream's cursor and moves it past the record's stored length (no
    // further than the stream's end); anything else, or fewer bytes than its
    // fields, leaves the fields (the name is cleared). A name is copied no
    // further than the record and the stream hold; its stored length stays.
    // Always true.
    virtual bool SerializeFrom(CByteStream& stream);

private:
    int m_nUserNameLen = 0;
    char UserName[kMaxNameLen];
};

enum ASCE_STATE {
    ASCE_IDLE = 0,
    ASCE_PENDING = 1,
    ASCE_CONNECTING = 2,
    ASCE_CONNECTED = 3,
    ASCE_CLOSING = 4,
    ASCE_RELEASED = 5,
};

// Package head: version and type (big-endian), then the flag word.
constexpr uint16_t kAsPackageVersion = 256;
constexpr uint16_t kAsPackagePlain = 1;
constexpr uint16_t kAsPackageCiphered = 2;
constexpr uint32_t kAsPackageBatch = 0xFFFFFFFFu;
// The client's one buffer: inflated packages and packages being built.
constexpr uint32_t kAsGZipBufferSize = 512012;
// Data up to this size is sent as it is; larger data is compressed.
constexpr uint32_t kAsSendPlainLimit = 204800;
// Buffered bytes of a user above which the session slows its sending.
constexpr uint32_t kAsFlowControlSize = 900000;

class CASArmClient : public IArmApeSink {
public:
    // Packages are coded by the process's gzip functions (TsGZipCompress and
    // TsGZipDecompress, tshapi/TsHooks.h); without them large packages go
    // uncompressed and compressed ones are refused.
    explicit CASArmClient(CXAsSession* pSession);
    CASArmClient(const CASArmClient&) = delete;
    CASArmClient& operator=(const CASArmClient&) = delete;

    // The conference layer's callbacks this client acts on; the others
    // (tokens, conference rosters, cache actions) answer 0 and do nothing.
    int32_t ApeAttachConfirm(uint32_t ape_handle, int16_t result, uint32_t userId) override;
    int32_t ApeEnrollConfirm(uint32_t ape_handle, int16_t result, int16_t resource_number,
                             ARMSessionResource* resource_list) override;
    int32_t ApeDataIndication(uint32_t ape_handle, uint32_t senderId, uint32_t channelId, int16_t priority,
                              uint8_t* data, uint32_t dwLength) override;
    int32_t ApeBufferFullIndication(uint32_t ape_handle, uint32_t full_user_Id, uint32_t buffered_size) override;
    int32_t ApeRosterChanged(uint32_t ape_handle, uint16_t conf_handle, int16_t added_roster_number,
                             int16_t removed_roster_number, int16_t changed_roster_number,
                             ARMApeRoster* ape_roster_list) override;
    int32_t ApeDetachIndication(uint32_t ape_handle, int16_t reason) override;
    int32_t ApeDataIndicationEx(uint32_t ape_handle, uint32_t senderId, uint32_t channelId, int16_t priority,
                                uint8_t* data, uint32_t dwLength, uint8_t* opt, uint32_t dwOptLength) override;
    virtual ~CASArmClient();
    virtual void OnDisconnected(int) {}

    int SetArmEnrollUserInfo(uint32_t nUserType, int nDesktopWidth, int nDesktopHeight, int depth);
    // 0, 1 without the buffer, 2 without a node controller, or the
    // controller's attach error.
    int Initialize(const char* serverAddress, const char* node_name, uint32_t node_id, uint16_t conf_handle,
                   uint32_t session_handle);
    void Close(int reason);
    void Cleanup();
    void SetState(int state);
    int GetState() const { return m_state; }
    uint32_t GetSessionId() const { return m_session_Id; }
    uint32_t GetServerId() const { return m_server_user_Id; }
    uint32_t GetUserId() const { return m_userId; }
    uint32_t GetPresenterUserId() const { return m_presenter_user_Id; }

    // Unpacks one unit from its flag word on and hands the protocol bytes to
    // the session. False when the unit was dropped or the session could not
    // read all of it.
    bool HandleASPduData(const uint8_t* lpData, uint32_t dwSize, const uint8_t* lpOptData, uint32_t dwOptSize,
                         int bCrypt);

    int SendAsData(uint32_t channelID, uint32_t priority, const uint8_t* lpData, uint32_t dwSize, int bCryptFlag);
    int SendAsDataEx(uint32_t channelID, uint32_t priority, const uint8_t* lpData, uint32_t dwSize,
                     const uint8_t* optData, uint32_t dwOptSize, int CryptFlag);
    int SendRawData(uint32_t channelID, uint32_t priority, const uint8_t* lpData, uint32_t dwSize);
    int ApeSendData(uint32_t channelID, uint32_t priority, const uint8_t* lpData, uint32_t dwSize);
    void ClearCommStackQueuedData(uint32_t priority);
    int32_t Config(int32_t type, void* data);
    int32_t GetArmBufferLength();

    int FindUser(uint32_t id) const;
    uint32_t GetNodeIdByUserId(uint32_t userId) const;
    bool IsMobileClient(uint32_t id) const;
    int GetUserCount() const { return int(m_ChannelUserList.size()); }

    uint32_t GetReceivedBytes() const { return m_dwReceivedBytes; }
    uint32_t GetSentBytes() const { return m_dwSentBytes; }

private:
    // The session's presenting face when it presents, else null: only a
    // presenting session is asked to start sharing, sample or flush.
    IXAsPresentingSession* Presenting() const;
    // Builds the package head and body into the buffer; its size, or 0 when
    // the data cannot go into one package.
    uint32_t BuildPackage(uint16_t wType, const uint8_t* lpData, uint32_t dwSize, const char* lpszWho);
    // 1 for a package of no known type (nothing more is done with it).
    int HandleLiveData(const char* lpszWho, const uint8_t* data, uint32_t dwLength, const uint8_t* opt,
                       uint32_t dwOptLength);
    void AddRosterUser(const ARMApeRecord& record);
    void RemoveRosterUser(const ARMApeRecord& record);

    CXAsSession* m_pSession;
    IArmNodeController* m_pArmNodeController = nullptr;
    CXAsUser m_armEnrollUserInfo;
    int m_state = ASCE_IDLE;
    std::unique_ptr<char[]> m_lpServerAddr;
    std::unique_ptr<char[]> m_lpNodeName;
    uint32_t m_node_id = 0;
    uint16_t m_conf_handle = 0;
    uint32_t m_session_handle = 0;
    uint32_t m_ape_handle = 0;
    uint32_t m_userId = 0;
    uint32_t m_session_Id = 0;
    uint32_t m_server_user_Id = 0;
    uint32_t m_presenter_user_Id = 0;
    uint32_t m_presenter_node_Id = 0;
    std::vector<std::unique_ptr<CXAsUser>> m_ChannelUserList;
    int m_nReentryLock = 0;
    std::unique_ptr<uint8_t[]> m_pGZipBuf;
    uint32_t m_dwReceivedBytes = 0;
    uint32_t m_dwSentBytes = 0;
};

}  // namespace appshare
