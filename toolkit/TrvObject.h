// The object base that the QoS classes carry: one virtual table with life()
// and the destructor pair, and no state.
#pragma once

namespace trv {

// Slot order is part of the contract: life(), then the destructor pair.
class IObject
{
public:
    virtual int life() = 0;
    virtual ~IObject() = default;
};

// TDerived is the class built on the base and TMutex the lock its objects
// are confined with; the base itself keeps neither.
template <class TDerived, class TMutex>
class CObject : public IObject
{
public:
    int life() override { return 0; }
    ~CObject() override = default;
};

}  // namespace trv
