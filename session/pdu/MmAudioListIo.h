// Wire codecs of the packed list entries of the audio PDUs and of their
// counted lists. Entries are copied through locals: a packed member cannot
// be bound to a reference.
#pragma once

#include <new>

#include "session/pdu/MmAppPduIo.h"
#include "session/pdu/MmAudioPdu.h"

template <class T>
struct MmAudioEntry;

template <>
struct MmAudioEntry<DWORD>
{
    static constexpr DWORD kSize = 4;
    template <class W>
    static void Write(W& w, DWORD e)
    {
        w(e);
    }
    template <class R>
    static void Read(R& r, DWORD& e)
    {
        r(e);
    }
};

template <>
struct MmAudioEntry<MM_SPEAKER_INFO>
{
    static constexpr DWORD kSize = 5;
    template <class W>
    static void Write(W& w, const MM_SPEAKER_INFO& e)
    {
        w(DWORD{e.m_dwUserId}, BYTE{e.m_uUserChannelId});
    }
    template <class R>
    static void Read(R& r, MM_SPEAKER_INFO& e)
    {
        DWORD dwUserId = 0;
        BYTE uChannel = 0;
        r(dwUserId, uChannel);
        e.m_dwUserId = dwUserId;
        e.m_uUserChannelId = uChannel;
    }
};

template <>
struct MmAudioEntry<MM_SPEAKER_INFO_V2>
{
    static constexpr DWORD kSize = 7;
    template <class W>
    static void Write(W& w, const MM_SPEAKER_INFO_V2& e)
    {
        w(DWORD{e.m_dwUserId}, BYTE{e.m_uUserChannelId}, BYTE{e.m_bSpeaker}, BYTE{e.m_bGrabFlag});
    }
    template <class R>
    static void Read(R& r, MM_SPEAKER_INFO_V2& e)
    {
        DWORD dwUserId = 0;
        BYTE uChannel = 0;
        BYTE bSpeaker = 0;
        BYTE bGrab = 0;
        r(dwUserId, uChannel, bSpeaker, bGrab);
        e.m_dwUserId = dwUserId;
        e.m_uUserChannelId = uChannel;
        e.m_bSpeaker = bSpeaker;
        e.m_bGrabFlag = bGrab;
    }
};

template <>
struct MmAudioEntry<MM_MUTE_INFO>
{
    static constexpr DWORD kSize = 6;
    template <class W>
    static void Write(W& w, const MM_MUTE_INFO& e)
    {
        w(DWORD{e.m_dwUserId}, BYTE{e.m_bMute}, BYTE{e.m_bMuteBySelf});
    }
    template <class R>
    static void Read(R& r, MM_MUTE_INFO& e)
    {
        DWORD dwUserId = 0;
        BYTE bMute = 0;
        BYTE bBySelf = 0;
        r(dwUserId, bMute, bBySelf);
        e.m_dwUserId = dwUserId;
        e.m_bMute = bMute;
        e.m_bMuteBySelf = bBySelf;
    }
};

template <>
struct MmAudioEntry<MM_INDEX_INFO>
{
    static constexpr DWORD kSize = 9;
    template <class W>
    static void Write(W& w, const MM_INDEX_INFO& e)
    {
        w(DWORD{e.m_dwUserId}, DWORD{e.m_dwNodeId}, BYTE{e.m_bMute});
    }
    template <class R>
    static void Read(R& r, MM_INDEX_INFO& e)
    {
        DWORD dwUserId = 0;
        DWORD dwNodeId = 0;
        BYTE bMute = 0;
        r(dwUserId, dwNodeId, bMute);
        e.m_dwUserId = dwUserId;
        e.m_dwNodeId = dwNodeId;
        e.m_bMute = bMute;
    }
};

template <>
struct MmAudioEntry<MM_AUDIO_OPTION_INFO>
{
    static constexpr DWORD kSize = 4;
    template <class W>
    static void Write(W& w, const MM_AUDIO_OPTION_INFO& e)
    {
        w(WORD{e.optionName}, WORD{e.optionValue});
    }
    template <class R>
    static void Read(R& r, MM_AUDIO_OPTION_INFO& e)
    {
        WORD wName = 0;
        WORD wValue = 0;
        r(wName, wValue);
        e.optionName = wName;
        e.optionValue = wValue;
    }
};

// Wire size of a list of n entries of T.
template <class T>
constexpr uint64_t MmAudioListSize(uint64_t n)
{
    return n * MmAudioEntry<T>::kSize;
}

// The entries of a list whose count was written already; entries that are
// counted but missing fail the PDU.
template <class T, class W>
void MmWriteAudioList(W& w, const T* pList, DWORD dwCount)
{
    if (dwCount != 0 && !pList)
        w.Fail();
    for (DWORD i = 0; i < dwCount && w.IsGood(); ++i)
        MmAudioEntry<T>::Write(w, pList[i]);
}

// The entries of a list whose count was read: a count the unread bytes
// cannot fill becomes 0 and nothing is read. pList gets a new array the
// caller owns.
template <class T, class R, class Count>
void MmReadAudioList(R& r, Count& count, T*& pList)
{
    if (!r.IsGood() || !r.Fits(count, MmAudioEntry<T>::kSize))
        count = 0;
    if (count == 0)
        return;
    pList = new (std::nothrow) T[count];
    if (!pList) {
        count = 0;
        r.Fail();
        return;
    }
    for (Count i = 0; i < count && r.IsGood(); ++i)
        MmAudioEntry<T>::Read(r, pList[i]);
}
