// Reference counting, validity mark and raw buffer ownership of the T.120 objects.
#include "t120/T120Object.h"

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

uint16_t T120_Object::add_reference()
{
    return ++ref_cnt;
}

uint16_t T120_Object::release_reference()
{
    const uint16_t left = --ref_cnt;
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

T120_Data_Packet::T120_Data_Packet() = default;

T120_Data_Packet::~T120_Data_Packet()
{
    delete[] raw_data;
}

uint8_t* T120_Data_Packet::alloc_buffer(uint32_t size)
{
    if (size == 0)
        return nullptr;
    delete[] raw_data;
    raw_data = new (std::nothrow) uint8_t[size];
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
    delete[] raw_data;
    raw_data = nullptr;
}

void T120_Data_Packet::attach_buffer(uint8_t* data, uint32_t size)
{
    if (data == nullptr)
        return;
    if (data != raw_data) {
        delete[] raw_data;
        raw_data = data;
    }
    raw_length = size;
}

void T120_Data_Packet::detach_buffer(uint8_t*& data, uint32_t& size)
{
    data = raw_data;
    size = raw_length;
    raw_data = nullptr;
    raw_length = 0;
}
