// Timer ring of the T.120 layer.
#include "t120/T120Timer.h"

#include "toolkit/CmUtilMisc.h"

#include <new>

namespace {
constexpr int32_t kGrowStep = 1024;
}

int32_t T120_Timer_Manager::max_size = 1024;
T120_Timer_Manager* T120_Timer_Manager::timer_mgr = nullptr;

T120_Timer_Object::T120_Timer_Object() : timer_mgr(T120_Timer_Manager::instance()) {}

T120_Timer_Object::T120_Timer_Object(T120_Timer_Manager* mgr) : timer_mgr(mgr) {}

T120_Timer_Object::~T120_Timer_Object()
{
    // Only reachable while armed when an owner deletes the object directly;
    // the ring must not keep a dangling pointer.
    if (schedule_index >= 0 && timer_mgr && timer_mgr->slot(schedule_index) == this)
        timer_mgr->scheduled_obj_list[schedule_index] = nullptr;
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
}

T120_Timer_Manager::~T120_Timer_Manager()
{
    cleanup();
    if (timer_mgr == this)
        timer_mgr = nullptr;
}

T120_Timer_Manager* T120_Timer_Manager::instance()
{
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
    scheduled_obj_list = new (std::nothrow) T120_Timer_Object*[static_cast<size_t>(max_size)]();
    if (!scheduled_obj_list)
        return false;
    ring_size = max_size;
    cur_index = begin_index = end_index = 0;
    return true;
}

void T120_Timer_Manager::append(T120_Timer_Object* obj)
{
    scheduled_obj_list[cur_index] = obj;
    obj->schedule_index = cur_index;
    cur_index = next(cur_index);
    if (cur_index == begin_index)
        grow();
}

bool T120_Timer_Manager::schedule(T120_Timer_Object* schedule_obj, uint32_t time_elapse)
{
    if (!schedule_obj)
        return true;
    if (schedule_obj->schedule_index >= 0) {
        if (time_elapse < schedule_obj->time_elapse)
            schedule_obj->time_elapse = time_elapse;
        return true;
    }
    if (!ensure_ring())
        return true;
    schedule_obj->add_reference();
    schedule_obj->time_elapse = time_elapse;
    schedule_obj->time_start = tick_function();
    append(schedule_obj);
    return true;
}

void T120_Timer_Manager::schedule_cancel(T120_Timer_Object* schedule_obj)
{
    if (!schedule_obj || schedule_obj->schedule_index < 0)
        return;
    if (slot(schedule_obj->schedule_index) == schedule_obj)
        scheduled_obj_list[schedule_obj->schedule_index] = nullptr;
    schedule_obj->schedule_index = -1;
    schedule_obj->release_reference();
}

void T120_Timer_Manager::heart_beat()
{
    end_index = cur_index;
    if (!scheduled_obj_list || begin_index == end_index)
        return;
    const uint32_t now = tick_function();
    while (begin_index != end_index) {
        T120_Timer_Object* obj = scheduled_obj_list[begin_index];
        bool due = false;
        if (obj) {
            if (now - obj->time_start < obj->time_elapse)
                append(obj);  // may grow the ring and renumber begin_index
            else {
                obj->schedule_index = -1;
                due = true;
            }
        }
        scheduled_obj_list[begin_index] = nullptr;
        begin_index = next(begin_index);
        if (due) {
            obj->on_timer();
            obj->release_reference();
        }
    }
}

void T120_Timer_Manager::grow()
{
    const int32_t old_size = ring_size;
    T120_Timer_Object** grown = new (std::nothrow) T120_Timer_Object*[static_cast<size_t>(old_size) + kGrowStep]();
    if (!grown)
        return;
    int32_t to = 0;
    for (int32_t from = begin_index; from < old_size; ++from)
        grown[to++] = scheduled_obj_list[from];
    for (int32_t from = 0; from < begin_index; ++from)
        grown[to++] = scheduled_obj_list[from];
    for (int32_t i = 0; i < old_size; ++i) {
        if (grown[i])
            grown[i]->schedule_index = i;
    }
    if (end_index < begin_index)
        end_index += old_size - begin_index;
    else
        end_index -= begin_index;
    begin_index = 0;
    cur_index = old_size;
    ring_size = old_size + kGrowStep;
    max_size = ring_size;
    delete[] scheduled_obj_list;
    scheduled_obj_list = grown;
}

void T120_Timer_Manager::cleanup()
{
    if (scheduled_obj_list) {
        for (int32_t i = 0; i < ring_size; ++i) {
            T120_Timer_Object* obj = scheduled_obj_list[i];
            if (!obj)
                continue;
            scheduled_obj_list[i] = nullptr;
            obj->schedule_index = -1;
            obj->release_reference();
        }
    }
    delete[] scheduled_obj_list;
    scheduled_obj_list = nullptr;
    ring_size = 0;
    cur_index = begin_index = end_index = 0;
}

void gcc_heart_beat()
{
    if (T120_Timer_Manager* mgr = T120_Timer_Manager::instance())
        mgr->heart_beat();
}
