// Keys and mouse buttons between X and the sharing protocol. The protocol
// carries keys as the host's one-byte virtual keys (0x41 the A key, 0x0D
// Return) and buttons as flag bits; a viewer turns the key symbols typed
// locally into virtual keys, a presenter turns received virtual keys back
// into key symbols, key codes and modifier states to inject.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

namespace appshare {

// The virtual keys of one key symbol (at most one).
struct tagXAsKeycodePair {
    KeySym xKey;
    int nKeys;
    uint16_t tsKeycode[1];
};
typedef tagXAsKeycodePair XAsKeycodePair;

// What a virtual key becomes: the modifier state to report and the key
// symbol (0 for virtual keys without one).
struct tagXAsTShareVKeymap {
    uint16_t tsVKey;
    unsigned int xKeyState;
    KeySym xKeyCode;
};
typedef tagXAsTShareVKeymap XAsTShareVKeymap;

// A key code of the built-in keyboard and a symbol on that key.
struct tagXAsKeyCodeSymPair {
    uint8_t xKeyCode;
    KeySym xKeySym;
};
typedef tagXAsKeyCodeSymPair XAsKeyCodeSymPair;

// Virtual keys of the modifiers and locks.
constexpr uint16_t kVKeyShift = 0x10;
constexpr uint16_t kVKeyControl = 0x11;
constexpr uint16_t kVKeyAlt = 0x12;
constexpr uint16_t kVKeyCapsLock = 0x14;
constexpr uint16_t kVKeyNumLock = 0x90;

// Tables indexed by the low byte of a key symbol (Latin-1 symbols 0x00nn,
// miscellany symbols 0xFFnn) and by virtual key.
extern const XAsKeycodePair (&g_xasLatin1Keymap)[256];
extern const XAsKeycodePair (&g_xasMiscellanyKeymap)[256];
extern const XAsTShareVKeymap (&g_xasLatin1TShareVKeyPressMap)[256];
extern const XAsTShareVKeymap (&g_xasLatin1TShareVKeyReleaseMap)[256];
// The key codes used when there is no display to ask.
extern const XAsKeyCodeSymPair g_xasKeyCodeSymTable[];
extern const int g_xasKeyCodeSymCount;

// The row of the symbol: bits 8-15 choose the table (0x00 Latin-1, 0xFF
// miscellany; higher bits are not looked at), the low byte the row. Other
// tables give null; a row without a key is traced and returned all the same
// (its nKeys is 0).
const XAsKeycodePair* XTranslateKbdSym(KeySym kbdSym);

// The low byte of the virtual key names the row. *state gets its modifier
// state; *keycode the display's key code for its symbol, or without a
// display the built-in keyboard's (left as it was when it has none); 0 for
// virtual keys without a symbol.
void XVKeyPressToKeycode(Display* dpy, uint16_t virtualKey, unsigned long* state, unsigned long* keycode);
void XVKeyReleaseToKeycode(Display* dpy, uint16_t virtualKey, unsigned long* state, unsigned long* keycode);

// The X button of pointer flags: 0x02 gives 1, else 0x04 3, else 0x08 2,
// else 0.
unsigned XGetMouseButtonMaskByTsFlag(uint8_t flags);

}  // namespace appshare
