// One-shot timers of the T.120 layer: objects armed in a process-wide ring
// that fires whatever is due each time the owner pumps gcc_heart_beat.
#pragma once

#include <cstdint>

#include "t120/T120Export.h"
#include "t120/T120Object.h"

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

private:
    friend class T120_Timer_Manager;

    T120_Timer_Manager* timer_mgr;
    uint32_t time_elapse = 0;
    uint32_t time_start = 0;
    int32_t schedule_index = -1;
};

// Takes no lock: arming, cancelling and the heartbeat run on the one thread
// that pumps it.
class T120_Timer_Manager
{
public:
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

    bool schedule(T120_Timer_Object* schedule_obj, uint32_t time_elapse);
    void schedule_cancel(T120_Timer_Object* schedule_obj);
    void heart_beat();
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
    int32_t next(int32_t i) const { return i + 1 == ring_size ? 0 : i + 1; }

    static int32_t max_size;
    static T120_Timer_Manager* timer_mgr;

    TickFunction tick_function;
    T120_Timer_Object** scheduled_obj_list = nullptr;
    int32_t ring_size = 0;
    int32_t cur_index = 0;
    int32_t begin_index = 0;
    int32_t end_index = 0;
};

// The pump of the process-wide manager.
T120_C_EXPORT void gcc_heart_beat();
