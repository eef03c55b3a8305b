// Credentials for proxies and web servers that ask for them. The library does
// not prompt: it notifies the host application's observer with a prompt text
// ("host:port" LF realm) and waits for the host's answer, which is cached per
// host and port for the next request.
//
// Setting (section "Proxy" of the toolkit's configuration file):
//   CredentialWaitSeconds  how long a request waits for the host's answer
//                          (default 300); past it the request is cancelled.
// Passwords never appear in traces.
#pragma once

#include <condition_variable>
#include <list>
#include <mutex>
#include <utility>
#include <vector>

#include "toolkit/CmDef.h"
#include "toolkit/CmEventQueueBase.h"
#include "toolkit/CmMutex.h"
#include "toolkit/CmReferenceControl.h"
#include "toolkit/CmSingleton.h"
#include "toolkit/CmString.h"

class ICmHttpAuthInfoGetter
{
public:
    enum GETTER_RESULT
    {
        GETTER_INIT = 0,
        GETTER_OK = 1,
        GETTER_CANCEL = 2,
        GETTER_INTEREPT = 3,
        GETTER_FAILURE = 4,
        GETTER_WOULDBLOCK = 5
    };

    // The answer of an asynchronous getter, sent with the topic "AuthInfoGetter".
    class CObserverBuffer
    {
    public:
        CObserverBuffer(GETTER_RESULT aResult, const CCmString& aUserName, const CCmString& aPassword)
            : m_Result(aResult), m_strUserName(aUserName), m_strPassword(aPassword)
        {
        }

        GETTER_RESULT m_Result;
        CCmString m_strUserName;
        CCmString m_strPassword;
    };

    // aType -1 asks the cache only.
    virtual GETTER_RESULT GetAuthInfoBlocked(const CCmString& aShow, int aType, CCmString& aUserName,
                                             CCmString& aPassword, ICmObserver* aObserver) = 0;
    // Ends a wait (only with bCancelDialog) and withdraws the host's prompt.
    virtual void InterruptGetAuthInfoBlocked(ICmObserver* aObserver, BOOL bCancelDialog) = 0;
    // A thread waits for the host's answer.
    virtual BOOL DialogPopup() = 0;
    virtual void SaveAuthInfo() = 0;

    virtual ~ICmHttpAuthInfoGetter() {}
};

// Splits a prompt text into its host-and-port part and its realm.
class CProxyHostSplit
{
public:
    // A non-zero nType takes the whole text as the host and port.
    CProxyHostSplit(const CCmString& szHostInfo, int nType);

    const CCmString& GetHostAndPortStr() const { return m_strHostAndPort; }
    const CCmString& GetRealmStr() const { return m_strRealm; }

private:
    CCmString m_strHostAndPort;
    CCmString m_strRealm;
};

// A table of values per proxy text and type.
class CProxyDialogProperty
{
public:
    void Add(int aValue, const CCmString& aProxy, int aProxyType);
    // The value of the first entry of that type whose text equals szProxy
    // without regard to case, else 0.
    int DialogPopup(const CCmString& szProxy, int nProxyType) const;

private:
    std::vector<std::pair<int, std::pair<CCmString, int>>> m_ProxyArray;
};

// Carries a request (or its withdrawal) to the host's observer on the main thread.
class CAuthInfoGetterEvent : public ICmEvent
{
public:
    CAuthInfoGetterEvent(ICmObserver* aObserver, const char* aTopic, const CCmString& aShow, BOOL bFirstDialogRequire);

    CmResult OnEventFire() override;

    const CCmString& GetShow() const { return m_strShow; }
    // TRUE: the host was asked for this proxy before.
    BOOL GetDialogRequireFlag() const { return m_bFirstDialogRequire; }

private:
    ICmObserver* m_pObserver;
    const char* m_pszTopic;
    CCmString m_strShow;
    BOOL m_bFirstDialogRequire;
};

// The credential cache, one entry per host and port.
class CCmHttpAuthInfoGetter : public ICmHttpAuthInfoGetter
{
public:
    // Stores the credentials for the latest prompt's host and port; an empty
    // user name stores nothing.
    virtual void SetUserNameAndPassword(const CCmString& aUserName, const CCmString& aPassword, BOOL bSave);

    // The cached credentials of the text's host and port.
    BOOL GetAuthInfo(const CCmString& ProxyInfo, CCmString& aUserName, CCmString& aPassword);
    // Forgets the credentials of the latest prompt's host and port.
    void ClearCurrentAuthInfo();

protected:
    CCmString GetShow();
    void SetShow(const CCmString& aShow);
    void StoreAuthInfo(const CCmString& aShow, const CCmString& aUserName, const CCmString& aPassword, BOOL bSave);

    CCmMutexThreadRecursive m_Mutex;
    std::list<std::pair<CCmString, std::pair<CCmString, CCmString>>> m_AuthList;
    CCmString m_Show;
};

class CCmHttpAuthInfoGetterByUpperLayer : public CCmHttpAuthInfoGetter
{
public:
    static CCmHttpAuthInfoGetterByUpperLayer* Instance();

    GETTER_RESULT GetAuthInfoBlocked(const CCmString& aShow, int aType, CCmString& aUserName, CCmString& aPassword,
                                     ICmObserver* aObserver) override;
    void InterruptGetAuthInfoBlocked(ICmObserver* aObserver, BOOL bCancelDialog) override;
    BOOL DialogPopup() override;
    void SaveAuthInfo() override {}
    // The host's answer to the latest request.
    void SetUserNameAndPassword(const CCmString& aUserName, const CCmString& aPassword, BOOL bSave) override;

    void RegisterNotifaction(ICmObserver* aObserver);

    ~CCmHttpAuthInfoGetterByUpperLayer() override;

    CCmHttpAuthInfoGetterByUpperLayer(const CCmHttpAuthInfoGetterByUpperLayer&) = delete;
    CCmHttpAuthInfoGetterByUpperLayer& operator=(const CCmHttpAuthInfoGetterByUpperLayer&) = delete;

private:
    friend class CCmSingletonT<CCmHttpAuthInfoGetterByUpperLayer>;

    CCmHttpAuthInfoGetterByUpperLayer();

    // The host's latest answer, when it answered the prompt of aKey after
    // answer number aSince; the caller holds m_StateMutex.
    bool AnswerFor(const CCmString& aKey, unsigned aSince, CCmString& aUserName, CCmString& aPassword) const;
    GETTER_RESULT Answer(const CCmString& aUserName, const CCmString& aPassword, CCmString& aOutUser,
                         CCmString& aOutPassword) const;

    // Guards the answer, the waiters and the prompt bookkeeping; the wait
    // holds no other lock.
    std::mutex m_StateMutex;
    std::condition_variable m_Event;
    CCmString m_strUserName;
    CCmString m_strPassword;
    CCmString m_strAnswerKey;
    unsigned m_nAnswers;
    unsigned m_nInterrupts;
    ICmObserver* m_pObserver;
    int m_nWaiting;
    std::vector<CCmString> m_ProxiesAuthList;
};
