// The key tables: symbols to virtual keys, virtual keys back to key codes
// and states, checked against the keyboard map of a private Xvfb (the
// server's own US layout), and the pointer buttons.
#include <gtest/gtest.h>

#include "appshare/common/XKeyMap.h"
#include "appshare/common/tests/ViewerTestSupport.h"
#include "testing/MvxX11TestSupport.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace appshare {
namespace {

TEST(XKeyMap, SymbolsToVirtualKeys)
{
    const struct {
        KeySym sym;
        int nKeys;
        uint16_t vkey;
    } cases[] = {
        {'a', 1, 0x41},
        {'A', 1, 0x41},
        {'z', 1, 0x5A},
        {'7', 1, 0x37},
        {'!', 1, 0x31},
        {')', 1, 0x30},
        {'~', 1, 0xC0},
        {'"', 1, 0xDE},
        {'\'', 1, 0xDE},
        {' ', 1, 0x20},
        {0x7F, 0, 0},  // a Latin-1 row without a key
        {0xE9, 0, 0},
        {XK_Return, 1, 0x0D},
        {XK_KP_Enter, 1, 0x0D},
        {XK_Linefeed, 1, 0x0D},
        {XK_Caps_Lock, 1, 0x14},
        {XK_Alt_R, 1, 0x12},
        {XK_KP_Begin, 1, 0x00},
        {XK_KP_Divide, 1, 0x6F},
        {XK_KP_9, 1, 0x69},
        {XK_F1, 1, 0x70},
        {XK_F24, 1, 0x87},
        {XK_Delete, 1, 0x2E},
        {XK_Menu, 0, 0},
        // Only the low 16 bits count: a vendor symbol ending in 0xFF10.
        {0x1008FF10, 1, 0x7A},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "sym 0x" << c.sym);
        const XAsKeycodePair* row = XTranslateKbdSym(c.sym);
        ASSERT_NE(nullptr, row);
        EXPECT_EQ(c.nKeys, row->nKeys);
        EXPECT_EQ(c.sym & 0xFFFF, row->xKey);
        if (c.nKeys) {
            EXPECT_EQ(c.vkey, row->tsKeycode[0]);
        }
    }
    // Neither Latin-1 nor miscellany: no row.
    for (KeySym sym : {KeySym(0x0100), KeySym(0xFE03), KeySym(0x01000100)})
        EXPECT_EQ(nullptr, XTranslateKbdSym(sym)) << std::hex << sym;
    // The symbols are traced whole, past 32 bits too.
    const size_t from = test::ModuleTraceTexts().size();
    EXPECT_EQ(nullptr, XTranslateKbdSym(KeySym(0x100000100)));
    ASSERT_NE(nullptr, XTranslateKbdSym(KeySym(0x10000007F)));
    EXPECT_TRUE(test::ModuleTraceHas("XTranslateKbdSym - Unable to locate keyboard map sym=100000100", from));
    EXPECT_TRUE(test::ModuleTraceHas("XTranslateKbdSym - Unable to locate keyboard pair sym=10000007f", from));
}

TEST(XKeyMap, StatesOfTheLocksAndTheKeypadPoint)
{
    const struct {
        uint16_t vkey;
        unsigned long press, release;
    } cases[] = {
        {0x14, 0, 2}, {0x90, 0, 0x20}, {0x6E, 0x20, 0x20}, {0x41, 0, 0}, {0x114, 0, 2},  // high byte ignored
    };
    for (const auto& c : cases) {
        unsigned long state = 99, keycode = 7;
        XVKeyPressToKeycode(nullptr, c.vkey, &state, &keycode);
        EXPECT_EQ(c.press, state) << std::hex << c.vkey;
        XVKeyReleaseToKeycode(nullptr, c.vkey, &state, &keycode);
        EXPECT_EQ(c.release, state) << std::hex << c.vkey;
    }
}

TEST(XKeyMap, KeyCodesWithoutADisplay)
{
    const struct {
        uint16_t vkey;
        unsigned long keycode;
    } cases[] = {
        {0x1B, 36}, {0x31, 37}, {0x08, 50}, {0x09, 60}, {0x0D, 96},
        {0x10, 106}, {0x11, 83}, {0x12, 26}, {0x20, 128},
        {0x41, 1234},  // not on the built-in keyboard: left as it was
        {0x5B, 0},     // no symbol: no key
    };
    for (const auto& c : cases) {
        unsigned long state = 0, keycode = 1234;
        XVKeyPressToKeycode(nullptr, c.vkey, &state, &keycode);
        EXPECT_EQ(c.keycode, keycode) << std::hex << c.vkey;
        keycode = 1234;
        XVKeyReleaseToKeycode(nullptr, c.vkey, &state, &keycode);
        EXPECT_EQ(c.keycode, keycode) << std::hex << c.vkey;
    }
}

class XKeyMapOnXvfb : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_xvfb.Start(24, 64, 64, 0));
        ASSERT_NE(nullptr, m_dpy = XOpenDisplay(m_xvfb.Display().c_str()));
    }
    void TearDown() override
    {
        if (m_dpy)
            XCloseDisplay(m_dpy);
    }
    unsigned long PressCode(uint16_t vkey)
    {
        unsigned long state = 0, keycode = 0;
        XVKeyPressToKeycode(m_dpy, vkey, &state, &keycode);
        return keycode;
    }

    mvxtest::XvfbServer m_xvfb;
    Display* m_dpy = nullptr;
};

// A character typed on the viewer's keyboard comes back at the presenter on
// a key that carries it (plain or shifted) in the server's layout.
TEST_F(XKeyMapOnXvfb, LatinSymbolsComeBackOnTheirKey)
{
    int checked = 0;
    for (KeySym sym = 0x20; sym < 0x7F; ++sym) {
        const XAsKeycodePair* row = XTranslateKbdSym(sym);
        ASSERT_NE(nullptr, row);
        ASSERT_EQ(1, row->nKeys) << std::hex << sym;
        const KeyCode code = KeyCode(PressCode(row->tsKeycode[0]));
        ASSERT_NE(0, code) << "symbol " << char(sym);
        EXPECT_TRUE(XkbKeycodeToKeysym(m_dpy, code, 0, 0) == sym || XkbKeycodeToKeysym(m_dpy, code, 0, 1) == sym)
            << "symbol " << char(sym) << " key code " << int(code);
        ++checked;
    }
    EXPECT_EQ(95, checked);
}

// Every virtual key's symbol names a key of the server's keyboard that
// carries it: unshifted (keypad keys: with or without Num Lock), or shifted
// for the semicolon and quote keys, which are named by colon and double
// quote.
TEST_F(XKeyMapOnXvfb, VirtualKeysGiveTheirUnshiftedSymbol)
{
    int checked = 0;
    for (unsigned vkey = 0; vkey < 256; ++vkey) {
        const KeySym sym = g_xasLatin1TShareVKeyPressMap[vkey].xKeyCode;
        EXPECT_EQ(sym, g_xasLatin1TShareVKeyReleaseMap[vkey].xKeyCode);
        if (sym == 0)
            continue;
        const unsigned long keycode = PressCode(uint16_t(vkey));
        if (keycode == 0)
            continue;  // F13 and above are not on the server's keyboard
        const KeySym plain = XkbKeycodeToKeysym(m_dpy, KeyCode(keycode), 0, 0);
        const KeySym second = XkbKeycodeToKeysym(m_dpy, KeyCode(keycode), 0, 1);
        const bool keypad = sym >= XK_KP_Space && sym <= XK_KP_9;
        const bool letter = vkey >= 0x41 && vkey <= 0x5A;
        const bool shifted = vkey == 0xBA || vkey == 0xDE;
        EXPECT_TRUE(plain == sym || ((keypad || shifted) && second == sym) || (letter && plain == sym + 0x20))
            << std::hex << "vkey 0x" << vkey << " sym 0x" << sym << " unshifted 0x" << plain;
        ++checked;
    }
    EXPECT_GT(checked, 100);
    // A virtual key without a symbol names no key (the server would give
    // one for symbol 0).
    EXPECT_EQ(0u, PressCode(0x5B));
    EXPECT_EQ(0u, PressCode(0xFF));
    // The quote key is named by the double quote, the semicolon key by the
    // colon; on the server's US keyboard they are the apostrophe's and the
    // semicolon's keys.
    EXPECT_EQ(KeySym(XK_quotedbl), g_xasLatin1TShareVKeyPressMap[0xDE].xKeyCode);
    EXPECT_EQ(KeySym(XK_colon), g_xasLatin1TShareVKeyReleaseMap[0xBA].xKeyCode);
    EXPECT_EQ(XKeysymToKeycode(m_dpy, XK_apostrophe), PressCode(0xDE));
    EXPECT_EQ(XKeysymToKeycode(m_dpy, XK_semicolon), PressCode(0xBA));
}

TEST(XKeyMap, ButtonsOfPointerFlags)
{
    const struct {
        uint8_t flags;
        unsigned button;
    } cases[] = {{0x02, 1}, {0x12, 1}, {0x06, 1}, {0x04, 3}, {0x0C, 3}, {0x08, 2}, {0x10, 0}, {0x01, 0}, {0x20, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.button, XGetMouseButtonMaskByTsFlag(c.flags)) << std::hex << int(c.flags);
}

}  // namespace
}  // namespace appshare
