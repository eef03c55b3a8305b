// The key tables, built once from the lists below.
#include "appshare/common/XKeyMap.h"

#include "appshare/common/AsTrace.h"
#include "base/OXTrace.h"

#include <X11/keysym.h>

namespace appshare {

namespace {

constexpr const char* kUnit = "xkeymap";

struct SymKey {
    unsigned low;
    uint16_t vkey;
};

struct SymTables {
    XAsKeycodePair latin1[256];
    XAsKeycodePair misc[256];
};

void Put(XAsKeycodePair (&table)[256], unsigned low, uint16_t vkey)
{
    table[low].nKeys = 1;
    table[low].tsKeycode[0] = vkey;
}

SymTables BuildSymTables()
{
    SymTables t{};
    for (unsigned i = 0; i < 256; ++i) {
        t.latin1[i].xKey = i;
        t.misc[i].xKey = 0xFF00 | i;
    }
    Put(t.latin1, 0x20, 0x20);
    for (unsigned c = '0'; c <= '9'; ++c)
        Put(t.latin1, c, uint16_t(c));
    for (unsigned c = 'A'; c <= 'Z'; ++c) {
        Put(t.latin1, c, uint16_t(c));
        Put(t.latin1, c + 0x20, uint16_t(c));
    }
    // The shifted digits of a US keyboard, and the punctuation keys with
    // both of their symbols.
    const SymKey latin1[] = {
        {'!', 0x31}, {'@', 0x32}, {'#', 0x33}, {'$', 0x34}, {'%', 0x35}, {'^', 0x36}, {'&', 0x37},
        {'*', 0x38}, {'(', 0x39}, {')', 0x30}, {':', 0xBA}, {';', 0xBA}, {'=', 0xBB}, {'+', 0xBB},
        {',', 0xBC}, {'<', 0xBC}, {'-', 0xBD}, {'_', 0xBD}, {'.', 0xBE}, {'>', 0xBE}, {'/', 0xBF},
        {'?', 0xBF}, {'`', 0xC0}, {'~', 0xC0}, {'[', 0xDB}, {'{', 0xDB}, {'\\', 0xDC}, {'|', 0xDC},
        {']', 0xDD}, {'}', 0xDD}, {'\'', 0xDE}, {'"', 0xDE},
    };
    for (const SymKey& k : latin1)
        Put(t.latin1, k.low, k.vkey);

    const SymKey misc[] = {
        {0x08, 0x08}, {0x09, 0x09}, {0x0A, 0x0D}, {0x0D, 0x0D}, {0x8D, 0x0D}, {0x10, 0x7A}, {0x11, 0x7B},
        {0x13, 0x13}, {0x6B, 0x13}, {0x14, 0x91}, {0x1B, 0x1B}, {0x50, 0x24}, {0x95, 0x24}, {0xD8, 0x24},
        {0x51, 0x25}, {0x96, 0x25}, {0x52, 0x26}, {0x97, 0x26}, {0x53, 0x27}, {0x98, 0x27}, {0x54, 0x28},
        {0x99, 0x28}, {0x55, 0x21}, {0x9A, 0x21}, {0xDA, 0x21}, {0x56, 0x22}, {0x9B, 0x22}, {0xE0, 0x22},
        {0x57, 0x23}, {0x9C, 0x23}, {0xDE, 0x23}, {0x63, 0x2D}, {0x9E, 0x2D}, {0x9F, 0x2E}, {0xFF, 0x2E},
        {0x7F, 0x90}, {0x9D, 0x00}, {0xE1, 0x10}, {0xE2, 0x10}, {0xE3, 0x11}, {0xE4, 0x11}, {0xE5, 0x14},
        {0xE9, 0x12}, {0xEA, 0x12},
    };
    for (const SymKey& k : misc)
        Put(t.misc, k.low, k.vkey);
    for (unsigned i = 0; i < 6; ++i)
        Put(t.misc, 0xAA + i, uint16_t(0x6A + i));  // keypad operators
    for (unsigned i = 0; i < 10; ++i)
        Put(t.misc, 0xB0 + i, uint16_t(0x60 + i));  // keypad digits
    for (unsigned i = 0; i < 24; ++i)
        Put(t.misc, 0xBE + i, uint16_t(0x70 + i));  // F1 to F24
    return t;
}

struct VKeyTables {
    XAsTShareVKeymap press[256];
    XAsTShareVKeymap release[256];
};

VKeyTables BuildVKeyTables()
{
    KeySym sym[256] = {};
    const struct {
        unsigned vkey;
        KeySym sym;
    } keys[] = {
        {0x08, XK_BackSpace}, {0x09, XK_Tab},       {0x0D, XK_Return},      {0x10, XK_Shift_L},
        {0x11, XK_Control_L}, {0x12, XK_Alt_L},     {0x13, XK_Pause},       {0x14, XK_Caps_Lock},
        {0x1B, XK_Escape},    {0x20, XK_space},     {0x21, XK_Prior},       {0x22, XK_Next},
        {0x23, XK_End},       {0x24, XK_Home},      {0x25, XK_Left},        {0x26, XK_Up},
        {0x27, XK_Right},     {0x28, XK_Down},      {0x2A, XK_Print},       {0x2C, XK_Print},
        {0x2D, XK_Insert},    {0x2E, XK_Delete},    {0x90, XK_Num_Lock},    {0x91, XK_Scroll_Lock},
        {0xA0, XK_Shift_L},   {0xA1, XK_Shift_R},   {0xA2, XK_Control_L},   {0xA3, XK_Control_R},
        // The semicolon and quote keys are named by their shifted symbols,
        // colon and double quote: the presenter's server gives the key that
        // carries them.
        {0xBA, XK_colon},     {0xBB, XK_equal},     {0xBC, XK_comma},       {0xBD, XK_minus},
        {0xBE, XK_period},    {0xBF, XK_slash},     {0xC0, XK_grave},       {0xDB, XK_bracketleft},
        {0xDC, XK_backslash}, {0xDD, XK_bracketright}, {0xDE, XK_quotedbl},
    };
    for (const auto& k : keys)
        sym[k.vkey] = k.sym;
    for (unsigned i = 0; i < 10; ++i) {
        sym[0x30 + i] = XK_0 + i;
        sym[0x60 + i] = XK_KP_0 + i;
    }
    for (unsigned i = 0; i < 26; ++i)
        sym[0x41 + i] = XK_A + i;
    for (unsigned i = 0; i < 6; ++i)
        sym[0x6A + i] = XK_KP_Multiply + i;
    for (unsigned i = 0; i < 24; ++i)
        sym[0x70 + i] = XK_F1 + i;

    VKeyTables t{};
    for (unsigned i = 0; i < 256; ++i) {
        t.press[i] = {uint16_t(i), 0, sym[i]};
        t.release[i] = {uint16_t(i), 0, sym[i]};
    }
    t.press[0x6E].xKeyState = t.release[0x6E].xKeyState = 0x20;
    t.release[kVKeyCapsLock].xKeyState = 2;
    t.release[kVKeyNumLock].xKeyState = 0x20;
    return t;
}

const SymTables& Syms()
{
    static const SymTables t = BuildSymTables();
    return t;
}

const VKeyTables& VKeys()
{
    static const VKeyTables t = BuildVKeyTables();
    return t;
}

void VKeyToKeycode(Display* dpy, const XAsTShareVKeymap& row, unsigned long* state, unsigned long* keycode)
{
    *state = row.xKeyState;
    // A virtual key without a symbol has no key: asked for symbol 0 a
    // server answers some key that carries nothing on its first level.
    if (row.xKeyCode == NoSymbol) {
        *keycode = 0;
        return;
    }
    if (dpy) {
        *keycode = XKeysymToKeycode(dpy, row.xKeyCode) & 0xFF;
        return;
    }
    for (int i = 0; i < g_xasKeyCodeSymCount; ++i) {
        if (g_xasKeyCodeSymTable[i].xKeySym == row.xKeyCode) {
            *keycode = g_xasKeyCodeSymTable[i].xKeyCode;
            return;
        }
    }
}

}  // namespace

const XAsKeycodePair (&g_xasLatin1Keymap)[256] = Syms().latin1;
const XAsKeycodePair (&g_xasMiscellanyKeymap)[256] = Syms().misc;
const XAsTShareVKeymap (&g_xasLatin1TShareVKeyPressMap)[256] = VKeys().press;
const XAsTShareVKeymap (&g_xasLatin1TShareVKeyReleaseMap)[256] = VKeys().release;

// Keys of the built-in keyboard whose codes are known without a display.
const XAsKeyCodeSymPair g_xasKeyCodeSymTable[] = {
    {36, XK_Escape}, {37, XK_1},         {50, XK_BackSpace}, {60, XK_Tab},   {96, XK_Return},
    {106, XK_Shift_L}, {83, XK_Control_L}, {26, XK_Alt_L},   {128, XK_space},
};
const int g_xasKeyCodeSymCount = int(sizeof(g_xasKeyCodeSymTable) / sizeof(g_xasKeyCodeSymTable[0]));

const XAsKeycodePair* XTranslateKbdSym(KeySym kbdSym)
{
    const XAsKeycodePair* table;
    switch ((kbdSym >> 8) & 0xFF) {
    case 0x00:
        table = Syms().latin1;
        break;
    case 0xFF:
        table = Syms().misc;
        break;
    default:
        XTorvaSessionTrace("XTranslateKbdSym - Unable to locate keyboard map sym=%lx", kbdSym);
        OX_ASSERT(kUnit, false);
        return nullptr;
    }
    const XAsKeycodePair* row = &table[kbdSym & 0xFF];
    if (row->nKeys == 0) {
        XTorvaSessionTrace("XTranslateKbdSym - Unable to locate keyboard pair sym=%lx", kbdSym);
        OX_ASSERT(kUnit, false);
    }
    return row;
}

void XVKeyPressToKeycode(Display* dpy, uint16_t virtualKey, unsigned long* state, unsigned long* keycode)
{
    VKeyToKeycode(dpy, VKeys().press[virtualKey & 0xFF], state, keycode);
}

void XVKeyReleaseToKeycode(Display* dpy, uint16_t virtualKey, unsigned long* state, unsigned long* keycode)
{
    VKeyToKeycode(dpy, VKeys().release[virtualKey & 0xFF], state, keycode);
}

unsigned XGetMouseButtonMaskByTsFlag(uint8_t flags)
{
    if (flags & 0x02)
        return 1;
    if (flags & 0x04)
        return 3;
    if (flags & 0x08)
        return 2;
    return 0;
}

}  // namespace appshare
