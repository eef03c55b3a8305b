// Timer ring of the T.120 layer.
#include "t120/T120Timer.h"

#include "t120/T120Diag.h"
#include "toolkit/CmUtilMisc.h"

#include <cstdio>
#include <new>

namespace {
// Keeps armed timers in a circular array and fires the due ones from a polling pass. Slots from
// begin_index up to cur_index hold timers or the null holes that cancelling leaves. Arming appends
// at the tail with one reference; a pass takes slots from the head, fires what is due and moves
// the rest to the tail. Each object stores its slot number, so cancelling needs no search, but
// code that moves a timer must update that number under the manager's lock. The pass is driven by
// outside calls or by the run loop.
constexpr int32_t kGrowStep = 1024;
}

int32_t T120_Timer_Manager::max_size = 1024;
T120_Timer_Manager* T120_Timer_Manager::timer_mgr = nullptr;
std::atomic<bool> T120_Timer_Manager::exit_flag{false};
std::atomic<bool> T120_Timer_Manager::cleanup_final{false};

namespace {
std::mutex g_cs_time_mgr;
constexpr uint32_t kIdlePeriod = 20;
}

T120_Timer_Object::T120_Timer_Object() : timer_mgr(T120_Timer_Manager::instance()) {}

T120_Timer_Object::T120_Timer_Object(T120_Timer_Manager* mgr) : timer_mgr(mgr) {}

T120_Timer_Object::~T120_Timer_Object()
{
    // Only reachable while armed when an owner deletes the object directly;
    // the ring must not keep a dangling pointer.
    if (schedule_index >= 0 && timer_mgr) {
        // The lock is recursive because the last reference may be dropped by code that already
        // holds it, such as cleanup.
        std::lock_guard<std::recursive_mutex> guard(timer_mgr->cs_timer_list);
        if (timer_mgr->slot(schedule_index) == this)
            timer_mgr->scheduled_obj_list[schedule_index] = nullptr;
    }
}

bool T120_Timer_Object::schedule(uint32_t elapse)
{
    return timer_mgr && timer_mgr->schedule(this, elapse);
}

void T120_Timer_Object::schedule_cancel()
{
    if (timer_mgr)
        timer_mgr->schedule_cancel(this);
}

T120_Timer_Manager::T120_Timer_Manager(TickFunction tick) : tick_function(tick ? tick : &get_tick_count)
{
    ensure_ring();
    if (!idle_event.create())
        T120_CHECK_TRACE("ret");
}

T120_Timer_Manager::~T120_Timer_Manager()
{
    cleanup();
    // An owner's own manager leaves the process-wide pointer alone.
    if (timer_mgr == this)
        timer_mgr = nullptr;
}

T120_Timer_Manager* T120_Timer_Manager::instance()
{
    std::lock_guard<std::mutex> guard(g_cs_time_mgr);
    if (!timer_mgr)
        timer_mgr = new (std::nothrow) T120_Timer_Manager();
    return timer_mgr;
}

void T120_Timer_Manager::set_max_size(int32_t size)
{
    if (size > 0)
        max_size = size;
}

bool T120_Timer_Manager::ensure_ring()
{
    if (scheduled_obj_list)
        return true;
    // The trailing parentheses zero the array; a null slot means empty, and schedule refuses a
    // tail slot that is not null.
    scheduled_obj_list = new (std::nothrow) T120_Timer_Object*[static_cast<size_t>(max_size)]();
    if (!scheduled_obj_list) {
        T120_CHECK_TRACE("scheduled_obj_list");
        return false;
    }
    ring_size = max_size;
    cur_index = begin_index = end_index = 0;
    ring_full = false;
    return true;
}

void T120_Timer_Manager::append(T120_Timer_Object* obj)
{
    scheduled_obj_list[cur_index] = obj;
    obj->schedule_index = cur_index;
    cur_index = next(cur_index);
    if (cur_index == begin_index) {
        grow();
        // After a successful grow cur_index is the old size and begin_index is 0, so this yields
        // false; if growth failed they are still equal and the ring counts as full.
        ring_full = cur_index == begin_index;
    }
}

void T120_Timer_Manager::check_magic() const
{
    if (magic != kMagic)
        T120_CHECK_TRACE("magic == 18207");
}

bool T120_Timer_Manager::schedule(T120_Timer_Object* schedule_obj, uint32_t time_elapse)
{
    std::lock_guard<std::recursive_mutex> guard(cs_timer_list);
    check_magic();
    if (!schedule_obj) {
        T120_CHECK_TRACE("schedule_obj");
        return false;
    }
    if (schedule_obj->schedule_index >= 0) {
        if (slot(schedule_obj->schedule_index) != schedule_obj)
            T120_CHECK_TRACE("scheduled_obj_list[schedule_obj->schedule_index] == schedule_obj");
        // time_start stays that of the first arming, so the shorter period counts from there:
        // armed at tick 1000 for 500, then called with 100, the timer is due from 1100.
        if (time_elapse < schedule_obj->time_elapse)
            schedule_obj->time_elapse = time_elapse;
        return true;
    }
    // After a cleanup the ring is built anew here, unless cleanup was declared final.
    if ((cleaned_up && cleanup_final.load()) || !ensure_ring())
        return false;
    // The null test alone is not enough: in a full ring the shared head and tail slot may be a
    // cancelled hole, and appending there would push cur_index past begin_index.
    if (ring_full || scheduled_obj_list[cur_index] != nullptr) {
        T120_CHECK_TRACE("scheduled_obj_list[cur_index] == NULL");
        return false;
    }
    schedule_obj->add_reference();
    schedule_obj->time_elapse = time_elapse;
    schedule_obj->time_start = tick_function();
    append(schedule_obj);
    return true;
}

void T120_Timer_Manager::schedule_cancel(T120_Timer_Object* schedule_obj)
{
    std::lock_guard<std::recursive_mutex> guard(cs_timer_list);
    check_magic();
    if (!schedule_obj) {
        T120_CHECK_TRACE("schedule_obj");
        return;
    }
    if (schedule_obj->schedule_index < 0)
        return;
    // The slot becomes a hole that keeps its place until a pass reaches it, so cancelling does not
    // make room at once.
    if (slot(schedule_obj->schedule_index) == schedule_obj)
        scheduled_obj_list[schedule_obj->schedule_index] = nullptr;
    // Cleared before the release, which may destroy the object; its destructor looks at the index.
    // A timer whose on_timer is running already has -1, so cancelling it then does nothing.
    schedule_obj->schedule_index = -1;
    schedule_obj->release_reference();
}

void T120_Timer_Manager::heart_beat()
{
    check_magic();
    {
        std::lock_guard<std::recursive_mutex> guard(cs_timer_list);
        // Marks where this pass stops. Timers appended later, including those that re-arm
        // themselves in on_timer, lie beyond it and wait for the next pass.
        end_index = cur_index;
        if (!scheduled_obj_list || (begin_index == end_index && !ring_full))
            return;
    }
    // Read after end_index is fixed, so timers in this pass did not start after it; a later start
    // would wrap the unsigned difference and look long overdue.
    const uint32_t now = tick_function();
    // A pass over a full ring starts and ends at the same slot.
    bool first_step = true;
    for (;;) {
        T120_Timer_Object* due = nullptr;
        {
            std::lock_guard<std::recursive_mutex> guard(cs_timer_list);
            // Checked again at each step because on_timer runs unlocked and may call cleanup,
            // which frees the ring and zeroes the indexes.
            if (!scheduled_obj_list || (begin_index == end_index && !(first_step && ring_full)))
                return;
            first_step = false;
            T120_Timer_Object* obj = scheduled_obj_list[begin_index];
            const bool waiting = obj && now - obj->time_start < obj->time_elapse;
            if (waiting && ring_full) {
                // The head slot is also the tail: the timer already stands
                // where a move to the tail would put it, so the ring turns.
                begin_index = cur_index = next(begin_index);
                grow();
                ring_full = cur_index == begin_index;
                continue;
            }
            if (waiting)
                append(obj);  // may grow the ring and renumber begin_index
            else if (obj) {
                obj->schedule_index = -1;
                due = obj;
            }
            // begin_index must be read after append: if that grew the ring, the timer sits both in
            // slot 0 and in the last old slot, and this clears the head copy.
            scheduled_obj_list[begin_index] = nullptr;
            begin_index = next(begin_index);
            ring_full = false;  // the head's slot is free now
        }
        if (!due)
            continue;
        // The ring's reference keeps the timer alive through its call.
        if (due->is_valid()) {
            due->on_timer();
            // If on_timer re-armed the timer, schedule took a reference of its own, so this
            // release drops just the one from the earlier arming.
            due->release_reference();
        } else if (t120_trace_enabled(T120_DIAG_ERROR)) {
            char text[160];
            std::snprintf(text, sizeof text, "T120_Timer_Manager::on_idle. obj is invalid. obj_key=%s",
                          due->get_obj_key());
            t120_trace_write(T120_DIAG_ERROR, text);
        }
        check_magic();
    }
}

void T120_Timer_Manager::run()
{
    master_timer_idle.store(false);
    while (!exit_flag.load()) {
        const uint32_t now = tick_function();
        if (now - last_idle_tick >= kIdlePeriod) {
            last_idle_tick = now;
            heart_beat();
        }
        T120_Timer_Object* master = nullptr;
        {
            std::lock_guard<std::recursive_mutex> guard(cs_timer_list);
            master = master_timer_obj;
            // The extra reference keeps the master alive if another thread removes it while
            // on_timer runs without the lock.
            if (master)
                master->add_reference();
        }
        bool long_elapse = false;
        if (master) {
            master->on_timer();
            long_elapse = master->is_long_elapse();
            master->release_reference();
        }
        if (long_elapse)
            continue;
        master_timer_idle.store(true);
        // A signal sent before this wait begins is not lost, since the event stays set until a
        // wait consumes it.
        idle_event.wait(kIdlePeriod);
        master_timer_idle.store(false);
    }
}

void T120_Timer_Manager::master_timer_obj_set(T120_Timer_Object* timer_obj)
{
    check_magic();
    if (!timer_obj) {
        T120_CHECK_TRACE("timer_obj");
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(cs_timer_list);
    if (master_timer_obj) {
        T120_CHECK_TRACE("!master_timer_obj");
        return;
    }
    timer_obj->add_reference();
    master_timer_obj = timer_obj;
}

void T120_Timer_Manager::master_timer_obj_remove(T120_Timer_Object* timer_obj)
{
    check_magic();
    if (!timer_obj) {
        T120_CHECK_TRACE("timer_obj");
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(cs_timer_list);
    // Removing an object that is not the current master changes nothing, so the reference count
    // stays balanced.
    if (master_timer_obj != timer_obj)
        return;
    master_timer_obj = nullptr;
    timer_obj->release_reference();
}

void T120_Timer_Manager::grow()
{
    check_magic();
    if (t120_trace_enabled(T120_DIAG_INFO))
        t120_trace_write(T120_DIAG_INFO, "Timer manager grows 1024 slots...");
    const int32_t old_size = ring_size;
    T120_Timer_Object** grown = new (std::nothrow) T120_Timer_Object*[static_cast<size_t>(old_size) + kGrowStep]();
    if (!grown) {
        T120_CHECK_TRACE("tmp_scheduled_obj_list");
        return;
    }
    // Only a full ring grows: its tail has come round to its head.
    if (cur_index == 0 ? begin_index != 0 : cur_index != begin_index) {
        T120_CHECK_TRACE(cur_index == 0 ? "begin_index == 0" : "cur_index == begin_index");
        delete[] grown;
        return;
    }
    int32_t to = 0;
    // Unrolls the ring so that its head lands in slot 0. With 1024 slots and begin_index 5, slots
    // 5 to 1023 move to 0 to 1018 and slots 0 to 4 to 1019 to 1023.
    for (int32_t from = begin_index; from < old_size; ++from)
        grown[to++] = scheduled_obj_list[from];
    for (int32_t from = 0; from < begin_index; ++from)
        grown[to++] = scheduled_obj_list[from];
    // Must run upwards: a timer that a pass is moving appears in both the first and the last old
    // slot, and the tail number has to win.
    for (int32_t i = 0; i < old_size; ++i) {
        if (grown[i])
            grown[i]->schedule_index = i;
    }
    // Moves the end mark of a running pass along with its slot: with 1024 slots and begin_index 5,
    // a mark of 3 becomes 1022 and a mark of 9 becomes 4.
    if (end_index < begin_index)
        end_index += old_size - begin_index;
    else
        end_index -= begin_index;
    begin_index = 0;
    cur_index = old_size;
    ring_size = old_size + kGrowStep;
    // Rings allocated later, by any manager, start at the grown size.
    max_size = ring_size;
    delete[] scheduled_obj_list;
    scheduled_obj_list = grown;
}

void T120_Timer_Manager::cleanup()
{
    std::lock_guard<std::recursive_mutex> guard(cs_timer_list);
    check_magic();
    if (scheduled_obj_list) {
        for (int32_t i = 0; i < ring_size; ++i) {
            T120_Timer_Object* obj = scheduled_obj_list[i];
            if (!obj)
                continue;
            scheduled_obj_list[i] = nullptr;
            // Reset before the release, so that a destructor run from it finds the timer disarmed.
            obj->schedule_index = -1;
            obj->release_reference();
        }
    }
    delete[] scheduled_obj_list;
    scheduled_obj_list = nullptr;
    ring_size = 0;
    cleaned_up = true;
    ring_full = false;
    cur_index = begin_index = end_index = 0;
    if (master_timer_obj) {
        master_timer_obj->release_reference();
        master_timer_obj = nullptr;
    }
}

void gcc_heart_beat()
{
    // Creates the manager on first use; if that allocation fails, the call does nothing.
    if (T120_Timer_Manager* mgr = T120_Timer_Manager::instance())
        mgr->heart_beat();
}
