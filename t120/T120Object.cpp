// Reference counting, validity mark and raw buffer ownership of the T.120 objects.
#include "t120/T120Object.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>

#include "t120/T120Diag.h"

T120_Object::T120_Object()
{
    name_obj_key("obj");
}

T120_Object::~T120_Object()
{
    if (ref_cnt != 0 && t120_trace_enabled(T120_DIAG_ERROR)) {
        char text[96];
        std::snprintf(text, sizeof text, "T120_Object::~T120_Object: ref_cnt != 0. ref_cnt = %u",
                      static_cast<unsigned>(ref_cnt));
        t120_trace_write(T120_DIAG_ERROR, text);
    }
    magic = 0;
}

void T120_Object::assert_valid()
{
    if (magic != kMagic)
        T120_CHECK_TRACE("magic == 18207");
}

void T120_Object::name_obj_key(const char* class_name)
{
    std::snprintf(obj_key, sizeof obj_key, "%s_%" PRIuPTR, class_name,
                  reinterpret_cast<uintptr_t>(this));
}

uint32_t T120_Object::add_reference()
{
    return ++ref_cnt;
}

uint32_t T120_Object::release_reference()
{
    const uint32_t left = --ref_cnt;
    if (left == 0)
        delete this;
    return left;
}

void T120_Object::set_obj_key(const char* key)
{
    if (key == nullptr || std::strlen(key) >= sizeof obj_key)
        return;
    std::strcpy(obj_key, key);
}

namespace {

std::atomic<uint32_t> n_num_new_t120_data{0};
std::atomic<uint32_t> n_num_del_t120_data{0};
std::atomic<uint32_t> n_num_new_t120_ref{0};
std::atomic<uint32_t> n_num_del_t120_ref{0};

}  // namespace

T120_Packet_Counters t120_packet_counters()
{
    return {n_num_new_t120_data.load(), n_num_del_t120_data.load(),
            n_num_new_t120_ref.load(), n_num_del_t120_ref.load()};
}

T120_Data_Packet::T120_Data_Packet()
{
    name_obj_key("T120_Data_Packet");
    ++n_num_new_t120_data;
}

T120_Data_Packet::~T120_Data_Packet()
{
    free_raw_data();
    ++n_num_del_t120_data;
}

uint32_t T120_Data_Packet::add_reference()
{
    std::lock_guard<std::recursive_mutex> guard(cs_ref_cnt);
    ++n_num_new_t120_ref;
    return take_reference();
}

uint32_t T120_Data_Packet::release_reference()
{
    uint32_t left;
    {
        std::lock_guard<std::recursive_mutex> guard(cs_ref_cnt);
        left = drop_reference();
    }
    ++n_num_del_t120_ref;
    if (left == 0)
        delete this;
    return left;
}

void T120_Data_Packet::free_raw_data()
{
    if (!inline_used)
        delete[] raw_data;
    raw_data = nullptr;
    inline_used = false;
}

uint8_t* T120_Data_Packet::alloc_buffer(uint32_t size)
{
    if (size == 0)
        return nullptr;
    free_raw_data();
    if (size <= kInlineSize) {
        raw_data = inline_data;
        inline_used = true;
    } else {
        raw_data = new (std::nothrow) uint8_t[size];
    }
    raw_length = size;
    return raw_data;
}

uint8_t* T120_Data_Packet::alloc_buffer()
{
    if (raw_length == 0)
        return nullptr;
    return alloc_buffer(raw_length);
}

void T120_Data_Packet::release_buffer()
{
    free_raw_data();
}

void T120_Data_Packet::attach_buffer(uint8_t* data, uint32_t size)
{
    if (data == nullptr)
        return;
    // The inline area itself stays inline: it is never freed.
    if (data != raw_data) {
        free_raw_data();
        raw_data = data;
    }
    raw_length = size;
}

void T120_Data_Packet::detach_buffer(uint8_t*& data, uint32_t& size)
{
    size = raw_length;
    if (inline_used) {
        // The caller frees what it gets: the inline area goes out as a copy,
        // and without memory for it the caller gets no bytes at all.
        data = new (std::nothrow) uint8_t[raw_length];
        if (data != nullptr)
            std::memcpy(data, inline_data, raw_length);
        else
            size = 0;
    } else {
        data = raw_data;
    }
    raw_data = nullptr;
    inline_used = false;
    raw_length = 0;
}
