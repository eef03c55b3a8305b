// Portable thread primitives of the T.120 layer: recursive lock, scope
// guard, auto-reset event and a cancellable detached thread wrapper.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <mutex>

class T120_Critical_Section
{
public:
    T120_Critical_Section();
    virtual ~T120_Critical_Section();

    T120_Critical_Section(const T120_Critical_Section&) = delete;
    T120_Critical_Section& operator=(const T120_Critical_Section&) = delete;

    virtual void lock();
    virtual void unlock();
    // True when the lock was taken without waiting.
    virtual bool trylock();

private:
    pthread_mutex_t mutex;
};

class T120_Lock
{
public:
    explicit T120_Lock(T120_Critical_Section& cs) : cs_reference(cs) { cs_reference.lock(); }
    virtual ~T120_Lock() { cs_reference.unlock(); }

    T120_Lock(const T120_Lock&) = delete;
    T120_Lock& operator=(const T120_Lock&) = delete;

private:
    T120_Critical_Section& cs_reference;
};

// A set event stays set until one wait consumes it.
class T120_Event
{
public:
    static constexpr uint32_t kInfinite = 0xFFFFFFFFu;

    T120_Event();
    virtual ~T120_Event();

    T120_Event(const T120_Event&) = delete;
    T120_Event& operator=(const T120_Event&) = delete;

    bool create() { return true; }
    void set_event();
    // The wait itself clears the flag.
    void reset_event() {}
    // True when the event was set, false when time_out milliseconds passed.
    bool wait(uint32_t time_out);

private:
    pthread_mutex_t cv_mutex;
    pthread_cond_t cv;
    int flag = 0;
};

class T120_Thread
{
public:
    T120_Thread() = default;
    // Stops a running thread without limit; a derived class whose body
    // uses its own members stops the thread in its own destructor first.
    virtual ~T120_Thread();

    T120_Thread(const T120_Thread&) = delete;
    T120_Thread& operator=(const T120_Thread&) = delete;

    // The thread's body; expected to return soon after the stop flag is set.
    virtual uint32_t thread_run() = 0;

    bool create();
    // True when the thread ended by itself within time_out milliseconds;
    // false when it had to be cancelled, or when a thread would wait for
    // itself for ever.
    bool stop(uint32_t time_out);
    bool is_self_thread() const;
    pthread_t get_thread_handle() const { return m_thread_handle.load(); }
    pthread_t get_thread_id() const { return m_thread_handle.load(); }

protected:
    bool stop_requested() const { return m_stop_flag.load(); }

private:
    static void* thread_proc(void* arg);
    static void thread_cleanup_proc(void* arg);

    // Orders the creator's store of the handle before the body's clean-up
    // clears it.
    std::mutex m_handle_mutex;
    std::atomic<pthread_t> m_thread_handle{0};
    std::atomic<bool> m_stop_flag{false};
    T120_Event m_stop_event;
};
