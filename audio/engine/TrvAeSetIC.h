// Holder of the info collector that channels and the mixer report errors to.
#pragma once

#include "audio/engine/TrvAudioEngine.h"

class CSetIC
{
public:
    CSetIC() = default;
    virtual ~CSetIC() {}
    virtual void SetIC(IInfoCollector* pIC) { m_pIC = pIC; }
    virtual void RemoveIC(IInfoCollector* pIC)
    {
        if (m_pIC == pIC)
            m_pIC = nullptr;
    }

protected:
    IInfoCollector* m_pIC = nullptr;
};
