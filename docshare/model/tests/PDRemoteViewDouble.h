// A network view that asks for nothing and answers every page: the local
// user's id is the only thing it knows. Tests derive from it to record what
// they need.
#pragma once

#include "docshare/model/DvRemoteView.h"

class PDIdleRemoteView : public CDvRemoteView {
public:
    explicit PDIdleRemoteView(DWORD dwUserId = 1) : m_dwUserId(dwUserId) {}
    DWORD GetUserId() override { return m_dwUserId; }
    bool RequestDocDataFirst(DWORD, uint16_t) override { return true; }
    int CancelRequestSharedData(DWORD) override { return 0; }
    void CancelAllRequestSharedData(DWORD) override {}
    void ClearCommSharedData(DWORD) override {}
    int ClearAllCommSharedData(DWORD) override { return 0; }
    int RVN2OnNewDocument(CPDDocument*, uint8_t) override { return 1; }
    int RVN2OnNewPage(CPDDocument*, uint32_t, uint8_t) override { return 1; }
    void OnNewDocument(DWORD) override {}
    int SetRosterState(int32_t) override { return 1; }

private:
    DWORD m_dwUserId;
};
