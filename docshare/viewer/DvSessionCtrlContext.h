// Presenter and rights state of a shared document: whether the local side
// presents, and the rights granted to each side.
#pragma once

#include <cstdint>

class CDvSessionCtrlContext {
public:
    bool IsPresenter() const { return m_bPresenter != 0; }
    void SetPresenter(uint8_t bPresenter) { m_bPresenter = bPresenter; }
    // True when all the right bits are granted to the side (presenter or not).
    bool CanDo(uint8_t bPresenterSide, uint32_t nRights) const
    {
        return (m_aRights[bPresenterSide ? 1 : 0] & nRights) == nRights;
    }
    void SetCanDo(uint8_t bPresenterSide, uint32_t nRights, uint8_t bEnable)
    {
        uint32_t& n = m_aRights[bPresenterSide ? 1 : 0];
        n = bEnable ? (n | nRights) : (n & ~nRights);
    }

private:
    uint8_t m_bPresenter = 0;
    uint32_t m_aRights[2] = {0, 0};
};
