// Recorded document-share PDUs as interpreters: each holds one recorded PDU
// with its time, types and ids, and replays it into the document view the way
// a live PDU from the conference arrives.
#pragma once

#include "docshare/object/PDArchive.h"
#include "docshare/playback/PDVideoStatus.h"

#include <cstdint>

class IRVNDocView;

// Where interpreters replay to: the document view, as a live data indication
// (channel 0, sender 0xFFFFFFFF). Owns nothing.
class CPDPduTarget {
public:
    CPDPduTarget() = default;
    explicit CPDPduTarget(IRVNDocView& view) : m_pAlterTarget(&view) {}
    virtual ~CPDPduTarget() = default;

    // False without a view or without bytes; otherwise the view has the bytes
    // and the answer is true whatever the view made of them.
    virtual bool Action(uint8_t* pData, uint32_t nDataSize);

    IRVNDocView* m_pAlterTarget = nullptr;
};

class CPDIntp {
public:
    virtual ~CPDIntp() = default;
};

class CPDPduIntp : public CPDIntp {
public:
    CPDPduIntp() = default;
    ~CPDPduIntp() override;
    CPDPduIntp(const CPDPduIntp&) = delete;
    CPDPduIntp& operator=(const CPDPduIntp&) = delete;

    // Without a target nothing happens (false); otherwise the record counts
    // as replayed and the target's answer is returned. Each class of the
    // family replays through this one body.
    virtual bool Interpret(CPDPduTarget* pTarget) = 0;
    virtual bool operator()(CPDPduTarget* pTarget) { return Interpret(pTarget); }

    // Takes the block (a PDAllocMem block) in place of the held one; a
    // missing block or a zero size is refused and the held one stays.
    bool SetPduData(uint8_t* pData, uint32_t nDataSize);
    // Lays the archive over the held bytes, which stay the interpreter's.
    bool GetPduData(CPDMemArchive& ar);
    const uint8_t* GetPduBytes() const { return m_pData; }
    uint32_t GetPduSize() const { return m_nDataSize; }
    bool SyncPage(uint32_t, uint32_t) { return false; }

#define PD_INTP_FIELD(type, Name, member) \
    type Get##Name() const { return member; } \
    void Set##Name(type v) { member = v; }
    PD_INTP_FIELD(uint8_t, Dirty, m_bDirty)
    PD_INTP_FIELD(uint32_t, Index, m_nIndex)
    PD_INTP_FIELD(uint32_t, ObjectID, m_nObjectID)
    PD_INTP_FIELD(uint32_t, Time, m_nTime)
    PD_INTP_FIELD(uint8_t, Type, m_nType)
    PD_INTP_FIELD(uint8_t, EventType, m_nEventType)
    PD_INTP_FIELD(uint8_t, Flag, m_nFlag)
    PD_INTP_FIELD(uint32_t, DocID, m_nDocID)
    PD_INTP_FIELD(uint32_t, PageID, m_nPageID)
    PD_INTP_FIELD(uint32_t, ExParam0, m_nExParam0)
    PD_INTP_FIELD(uint32_t, ExParam1, m_nExParam1)
    PD_INTP_FIELD(uint32_t, ExParam2, m_nExParam2)
#undef PD_INTP_FIELD

protected:
    uint8_t* m_pData = nullptr;
    uint32_t m_nDataSize = 0;
    uint8_t m_bDirty = 1;
    uint32_t m_nIndex = 0xFFFFFFFF;
    uint32_t m_nObjectID = 0xFFFFFFFF;
    uint32_t m_nTime = 0;
    uint8_t m_nType = 0;
    uint8_t m_nEventType = 0;
    uint8_t m_nFlag = 0;
    uint32_t m_nDocID = 0xFFFFFFFF;
    uint32_t m_nPageID = 0xFFFFFFFF;
    uint32_t m_nExParam0 = 0xFFFFFFFF;
    uint32_t m_nExParam1 = 0xFFFFFFFF;
    uint32_t m_nExParam2 = 0xFFFFFFFF;
};

// The family: one class per recorded PDU and action, grouped by what the PDU
// does. They all replay alike; the class tells the record tree and the
// player what a record stands for.
#define PD_INTP_CLASS(Name, Base) \
    class Name : public Base { \
    public: \
        bool Interpret(CPDPduTarget* pTarget) override { return CPDPduIntp::Interpret(pTarget); } \
    };

PD_INTP_CLASS(CPDUnknownPduIntp, CPDPduIntp)

PD_INTP_CLASS(CPDConfigurationPduIntp, CPDPduIntp)
PD_INTP_CLASS(CPDApplicationPduIntp, CPDConfigurationPduIntp)
PD_INTP_CLASS(CPDDocumentSettingsPduIntp, CPDConfigurationPduIntp)

PD_INTP_CLASS(CPDCreationPduIntp, CPDPduIntp)
PD_INTP_CLASS(CPDDocumentNewPduIntp, CPDCreationPduIntp)
PD_INTP_CLASS(CPDPageAppendPduIntp, CPDCreationPduIntp)
PD_INTP_CLASS(CPDPageAppendBlankPduIntp, CPDCreationPduIntp)
PD_INTP_CLASS(CPDPageRotationPduIntp, CPDCreationPduIntp)
PD_INTP_CLASS(CPDAnnotationNewPduIntp, CPDCreationPduIntp)
PD_INTP_CLASS(CPDAnnotationNewPagePduIntp, CPDCreationPduIntp)
PD_INTP_CLASS(CPDPointerNewPduIntp, CPDCreationPduIntp)
PD_INTP_CLASS(CPDLaserPointerNewPduIntp, CPDCreationPduIntp)

PD_INTP_CLASS(CPDDeletionPduIntp, CPDPduIntp)
PD_INTP_CLASS(CPDDocumentDeletePduIntp, CPDDeletionPduIntp)
PD_INTP_CLASS(CPDAnnotationDeletePduIntp, CPDDeletionPduIntp)
PD_INTP_CLASS(CPDAnnotationDeleteAllPduIntp, CPDDeletionPduIntp)
PD_INTP_CLASS(CPDPointerDeletePduIntp, CPDDeletionPduIntp)
PD_INTP_CLASS(CPDPointerDeleteAllPduIntp, CPDDeletionPduIntp)
PD_INTP_CLASS(CPDLaserPointerDeletePduIntp, CPDDeletionPduIntp)

PD_INTP_CLASS(CPDActionPduIntp, CPDPduIntp)
PD_INTP_CLASS(CPDDocumentSwitchToPduIntp, CPDActionPduIntp)
PD_INTP_CLASS(CPDDocumentNameToPduIntp, CPDActionPduIntp)
PD_INTP_CLASS(CPDPageSwitchToPduIntp, CPDActionPduIntp)
PD_INTP_CLASS(CPDPageUpdatePageNoPduIntp, CPDActionPduIntp)
PD_INTP_CLASS(CPDReorderDocPduIntp, CPDActionPduIntp)
PD_INTP_CLASS(CPDAdvancePagePduIntp, CPDActionPduIntp)
PD_INTP_CLASS(CPDBeginImportFilePduIntp, CPDActionPduIntp)
PD_INTP_CLASS(CPDEndImportFilePduIntp, CPDActionPduIntp)
PD_INTP_CLASS(CPDAnimEventPduIntp, CPDActionPduIntp)

PD_INTP_CLASS(CDKNodePduIntp, CPDActionPduIntp)
PD_INTP_CLASS(CDKNodeCommandPduIntp, CDKNodePduIntp)

PD_INTP_CLASS(CPDDataPduIntp, CPDPduIntp)
PD_INTP_CLASS(CPDObjectTablePduIntp, CPDDataPduIntp)

// Members of the family no record of this system makes: they replay as the
// others do.
PD_INTP_CLASS(CPDPriviledgePduIntp, CPDConfigurationPduIntp)
PD_INTP_CLASS(CDKNodeCreatePduIntp, CPDCreationPduIntp)
PD_INTP_CLASS(CPDAnimationEventPduIntp, CPDActionPduIntp)
PD_INTP_CLASS(CPDSlideStatusPduIntp, CPDActionPduIntp)
PD_INTP_CLASS(CPDViewingChangeZoomFactorPduIntp, CPDActionPduIntp)
PD_INTP_CLASS(CPDViewingExitFullScreenPduIntp, CPDActionPduIntp)
PD_INTP_CLASS(CPDViewingFitInWindowPduIntp, CPDActionPduIntp)
PD_INTP_CLASS(CPDViewingFitWidthPduIntp, CPDActionPduIntp)
PD_INTP_CLASS(CPDViewingFullScreenPduIntp, CPDActionPduIntp)
PD_INTP_CLASS(CPDViewingNeedSyncPduIntp, CPDActionPduIntp)
PD_INTP_CLASS(CPDViewingSyncEndPduIntp, CPDActionPduIntp)
PD_INTP_CLASS(CPDViewingViewportPduIntp, CPDActionPduIntp)
PD_INTP_CLASS(CDKNodePubDataPduIntp, CPDActionPduIntp)
PD_INTP_CLASS(CDKNodePubDataRoomPduIntp, CPDActionPduIntp)
PD_INTP_CLASS(CDKNodePrivatePduIntp, CPDActionPduIntp)
PD_INTP_CLASS(CDKNodePublicDataPduIntp, CDKNodePduIntp)
PD_INTP_CLASS(CDKXNodeFileIdsIntp, CDKNodePublicDataPduIntp)
PD_INTP_CLASS(CDKXNodeFileInfoIntp, CDKNodePublicDataPduIntp)
PD_INTP_CLASS(CDKXNodeShareInfoIntp, CDKNodePublicDataPduIntp)
PD_INTP_CLASS(CDKNodePrivateDataPduIntp, CDKNodePduIntp)
PD_INTP_CLASS(CDKNodeDKXTokenPduIntp, CDKNodePduIntp)
PD_INTP_CLASS(CDKNodeSyncTimePduIntp, CDKNodePduIntp)
PD_INTP_CLASS(CPDRequestUpdateSessionDataPduIntp, CPDDataPduIntp)

#undef PD_INTP_CLASS

// A node command that carries a video's state (stopped, at position 0 when
// made).
class CDKNodeCommandPduIntpEx : public CDKNodePduIntp {
public:
    bool Interpret(CPDPduTarget* pTarget) override { return CPDPduIntp::Interpret(pTarget); }
    // Copy the state out and in; both answer true.
    virtual bool GetStatus(CVideoStatus& oStatus);
    virtual bool SetStatus(CVideoStatus& oStatus);

protected:
    CVideoStatus m_oStatus;
};

// The node commands, made for a document, page and object.
#define PD_NODE_COMMAND_CLASS(Name) \
    class Name : public CDKNodeCommandPduIntpEx { \
    public: \
        Name(uint32_t nDocID, uint32_t nPageID, uint32_t nObjectID) \
        { \
            m_nDocID = nDocID; \
            m_nPageID = nPageID; \
            m_nObjectID = nObjectID; \
        } \
        bool Interpret(CPDPduTarget* pTarget) override { return CPDPduIntp::Interpret(pTarget); } \
    };

PD_NODE_COMMAND_CLASS(CDKNodePlayCommand)
PD_NODE_COMMAND_CLASS(CDKNodeStopCommand)
PD_NODE_COMMAND_CLASS(CDKNodePauseCommand)
PD_NODE_COMMAND_CLASS(CDKNodeResumeCommand)
PD_NODE_COMMAND_CLASS(CDKNodeCloseCommand)
PD_NODE_COMMAND_CLASS(CDKNodeSkipCommand)
PD_NODE_COMMAND_CLASS(CDKNodeNotValidCommand)
PD_NODE_COMMAND_CLASS(CDKNodePlayPauseCommand)

#undef PD_NODE_COMMAND_CLASS
