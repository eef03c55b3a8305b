// The user-interface manager: owns the main window object, forwards the
// framework's UI commands to it and turns its requests into framework
// commands for the UI control.
#pragma once

#include <cstdint>

#include "player/framework/rvn_pfw_interface.h"

class CRVNUIMgr;

// What the UI manager needs of the main window object.
class IRVNMainFrame {
public:
    virtual ~IRVNMainFrame() {}
    // Builds the window and keeps the manager as its command target.
    virtual RVNBOOL LoadFrame(CRVNUIMgr* pUIMgr) = 0;
    virtual uint32_t OnHandleCommand(uint32_t nCmdType, uintptr_t nCmdId, uintptr_t wCmdParam, uint32_t dwCmdSize,
                                     uint8_t* lpCmdContent, RVNBOOL& bHandled) = 0;
};

// The main window object of this library (mainframe.cpp).
IRVNMainFrame* RVNCreateMainFrame();

class CRVNUIMgr : public IRVNCommand {
public:
    // Creates the library's main window object.
    CRVNUIMgr();
    // Takes over the given main window object (null: none).
    explicit CRVNUIMgr(IRVNMainFrame* pMainFrm);
    ~CRVNUIMgr() override;
    CRVNUIMgr(const CRVNUIMgr&) = delete;
    CRVNUIMgr& operator=(const CRVNUIMgr&) = delete;

    RVNBOOL Init(uint32_t dwRunMode) override;
    uint32_t OnHandleCommand(uint32_t nCmdType, uintptr_t nCmdId, uintptr_t dwCmdParam, uint32_t dwCmdSize,
                             uint8_t* lpCmdContent, RVNBOOL& bHandled) override;
    // A request of the main window, sent to the UI control; 1 for a type the
    // framework does not take.
    uint32_t OnUICommand(uint32_t nCmdType, uintptr_t wCmdParam, uintptr_t lCmdParam, uint8_t* lpCmdContent);
    void SetUICtl(IRVNCommand* pPfwCtl) { m_pPfwCtl = pPfwCtl; }
    IRVNMainFrame* GetMainFrame() const { return m_pMainFrm; }
    bool Term();

private:
    IRVNMainFrame* m_pMainFrm;
    IRVNCommand* m_pPfwCtl = nullptr;
};
