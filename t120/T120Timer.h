// One-shot timers of the T.120 layer: objects armed in a process-wide ring
// that fires whatever is due each time the owner pumps gcc_heart_beat, or
// from a run loop on a thread of its own (rvntool's runtime).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "t120/T120Export.h"
#include "t120/T120Object.h"
#include "t120/T120Thread.h"

class T120_Timer_Manager;

class T120_Timer_Object : public T120_Object
{
public:
    // Armed under the process-wide manager.
    T120_Timer_Object();
    // Armed under an owner's own manager, which must outlive the object.
    explicit T120_Timer_Object(T120_Timer_Manager* mgr);
    ~T120_Timer_Object() override;

    virtual void on_timer() {}
    // Arms the timer to fire time_elapse milliseconds from now; an armed
    // timer only ever moves its deadline earlier.
    virtual bool schedule(uint32_t time_elapse);
    virtual void schedule_cancel();

    int32_t get_schedule_index() const { return schedule_index; }
    uint32_t get_time_elapse() const { return time_elapse; }
    bool is_long_elapse() const { return long_elapse == 1; }

protected:
    // Set by a master timer object to ask the run loop for another turn
    // without waiting.
    uint8_t long_elapse = 0;

private:
    friend class T120_Timer_Manager;

    T120_Timer_Manager* timer_mgr;
    uint32_t time_elapse = 0;
    uint32_t time_start = 0;
    int32_t schedule_index = -1;
};

// A timer object whose references may be taken on several threads.
using T120_MT_Timer_Object = T120_Locked_Reference<T120_Timer_Object>;

// Arming, cancelling, growing and each step of a pass hold the manager's
// recursive lock, so timers may be armed from any thread; the timers fire
// without it, one at a time, on the thread that pumps the manager.
class T120_Timer_Manager
{
public:
    static constexpr uint32_t kMagic = 18207;

    typedef uint32_t (*TickFunction)();

    // Owners other than the process-wide instance may build their own
    // manager (sized from the current capacity) and give it their clock.
    explicit T120_Timer_Manager(TickFunction tick = nullptr);
    virtual ~T120_Timer_Manager();

    T120_Timer_Manager(const T120_Timer_Manager&) = delete;
    T120_Timer_Manager& operator=(const T120_Timer_Manager&) = delete;

    static T120_Timer_Manager* instance();
    // Only takes effect for managers built afterwards.
    static void set_max_size(int32_t size);
    // rvntool's runtime: cleanup ends a manager's service for good (schedule
    // then fails) instead of the next schedule bringing a ring back.
    static void set_cleanup_final(bool final_cleanup) { cleanup_final.store(final_cleanup); }

    // False for a null timer or when the tail slot is taken.
    bool schedule(T120_Timer_Object* schedule_obj, uint32_t time_elapse);
    void schedule_cancel(T120_Timer_Object* schedule_obj);
    // One pass over the timers armed before it began; a timer whose object
    // is no longer valid is skipped with an error line.
    void heart_beat();
    void on_idle() { heart_beat(); }
    bool is_corrupted() const { return magic != kMagic; }

    // Until set_exit_flag: a pass whenever 20 ms have gone by, the master
    // timer object once per turn, then a wait of up to 20 ms unless the
    // master asked for another turn at once.
    void run();
    // One-way: every run loop returns at its next check.
    static void set_exit_flag() { exit_flag.store(true); }
    // The master holds one reference; a second master is refused.
    void master_timer_obj_set(T120_Timer_Object* timer_obj);
    void master_timer_obj_remove(T120_Timer_Object* timer_obj);
    // Ends the run loop's current wait.
    void master_timer_obj_signal() { idle_event.set_event(); }
    bool master_timer_is_idle() const { return master_timer_idle.load(); }
    // Disarms every timer (releasing the manager's references) and frees
    // the ring.
    void cleanup();

    int32_t capacity() const { return ring_size; }
    int32_t get_begin_index() const { return begin_index; }
    int32_t get_cur_index() const { return cur_index; }
    T120_Timer_Object* slot(int32_t i) const
    {
        return (scheduled_obj_list && i >= 0 && i < ring_size) ? scheduled_obj_list[i] : nullptr;
    }

private:
    friend class T120_Timer_Object;

    bool ensure_ring();
    void append(T120_Timer_Object* obj);
    void grow();
    void check_magic() const;
    int32_t next(int32_t i) const { return i + 1 == ring_size ? 0 : i + 1; }

    static int32_t max_size;
    static T120_Timer_Manager* timer_mgr;
    static std::atomic<bool> exit_flag;
    static std::atomic<bool> cleanup_final;

    uint32_t magic = kMagic;
    bool cleaned_up = false;
    std::recursive_mutex cs_timer_list;
    TickFunction tick_function;
    T120_Timer_Object** scheduled_obj_list = nullptr;
    int32_t ring_size = 0;
    int32_t cur_index = 0;
    int32_t begin_index = 0;
    int32_t end_index = 0;
    // Set while a ring that could not grow holds a timer in every slot:
    // cur_index equal to begin_index then means full, not empty.
    bool ring_full = false;
    uint32_t last_idle_tick = 0;
    T120_Event idle_event;
    T120_Timer_Object* master_timer_obj = nullptr;
    std::atomic<bool> master_timer_idle{false};
};

// The pump of the process-wide manager.
T120_C_EXPORT void gcc_heart_beat();
