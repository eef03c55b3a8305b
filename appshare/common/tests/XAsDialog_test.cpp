// The request popups and the prompts on a private Xvfb: sizes read back
// from the server, the painted frame and its shape mask read from the
// server, text pieces as GTK shows them, and button presses reaching the
// owner's handler of the right exchange.
#include <gtest/gtest.h>

#include "player/framework/tests/GtkTestSupport.h"
#include "platform/trvbase/TRVGtkLeaks.h"
#include "appshare/common/XAsRCWindow.h"
#include "appshare/common/AsTrace.h"

#include <X11/extensions/shape.h>
#include <X11/Xutil.h>

#include <set>
#include <string>
#include <vector>

namespace appshare {
namespace {

using pfwgtk::Pump;

// GTK's own connection, so the reads below are handled after the requests GTK has already sent on
// it.
Display* Dpy()
{
    return GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
}

// A widget has no GDK window until it is realized, so the popup must have been shown before this
// is called.
Window Xid(GtkWidget* w)
{
    return GDK_WINDOW_XID(w->window);
}

// Size and place of a popup as the X server has it.
struct ServerGeometry {
    // The top-left corner in root coordinates, not relative to a parent window.
    int x, y;
    unsigned width, height;
};

ServerGeometry GeometryOf(CUIRequestAnnoAndRemoteControl& popup)
{
    Window root, child;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    // The x and y from this call are relative to the parent window; the translation below
    // overwrites them with the position of the window's origin on the root.
    XGetGeometry(Dpy(), Xid(popup.GetWindow()), &root, &x, &y, &w, &h, &border, &depth);
    XTranslateCoordinates(Dpy(), Xid(popup.GetWindow()), root, 0, 0, &x, &y, &child);
    return {x, y, w, h};
}

// Whether (x, y) lies inside the window's bounding shape.
bool InShape(Window w, int x, int y)
{
    int count = 0, ordering = 0;
    // The server gives the shape as a list of rectangles, and a point inside one of them is
    // enough. The right and bottom edges are exclusive: x 5 with width 486 covers 5 to 490.
    XRectangle* rects = XShapeGetRectangles(Dpy(), w, ShapeBounding, &count, &ordering);
    bool inside = false;
    for (int i = 0; i < count && !inside; ++i)
        inside = x >= rects[i].x && x < rects[i].x + rects[i].width && y >= rects[i].y &&
                 y < rects[i].y + rects[i].height;
    if (rects)
        XFree(rects);
    return inside;
}

// The window's own picture (its background where no child draws).
uint32_t RgbAt(Window w, int x, int y)
{
    XImage* image = XGetImage(Dpy(), w, x, y, 1, 1, AllPlanes, ZPixmap);
    // The top byte of this value is set, so it cannot equal any 24-bit colour a test expects.
    if (!image)
        return 0xFFFFFFFF;
    const unsigned long p = XGetPixel(image, 0, 0);
    // The shifts fit the usual depth-24 masks FF0000, FF00 and FF, and give 0xRRGGBB; with other
    // masks the result would be something else.
    const uint32_t rgb = uint32_t(((p & image->red_mask) >> 16) << 16 | ((p & image->green_mask) >> 8) << 8 |
                                  (p & image->blue_mask));
    XDestroyImage(image);
    return rgb;
}

// Each handler leaves a text naming its side and its exchange, so a test sees which one ran and
// how often.
struct OwnerLog : IAsRCWindowOwner {
    int HandleLeftRemoteControlCallbackButton() override { return Log("left control"); }
    int HandleRightRemoteControlCallbackButton() override { return Log("right control"); }
    int HandleLeftAnnoControlCallbackButton() override { return Log("left anno"); }
    int HandleRightAnnoControlCallbackButton() override { return Log("right anno"); }
    int Log(const char* what)
    {
        calls.emplace_back(what);
        return 0;
    }
    std::vector<std::string> calls;
};

// The test's owners stand for both kinds of owning window.
void UseOwnerLogs()
{
    // The cast from void* is right only if the pointer was an OwnerLog, as with each owner the
    // tests here pass. Only these two kinds get a conversion; kind 2 in the button test has none.
    for (int kind : {kAsRCViewer, kAsRCPresenter})
        XAsSetRCWindowOwner(kind, [](void* p) -> IAsRCWindowOwner* { return static_cast<OwnerLog*>(p); });
}

// The expected width is the text width plus 82, rounded up to a multiple of 8, and 496 for a short
// text. For 415 that is 497, which becomes 504 (63 times 8).
TEST(XAsDialogSize, WidthRoundsUpToEightFromTheTextWidth)
{
    struct Case {
        const char* name;
        int forcedTextWidth;  // -1: the label's own width
        unsigned width;
    } const kCases[] = {
        {"short text", -1, 496},
        {"414 + 82 fits 496", 414, 496},
        {"415 + 82 = 497 rounds to 504", 415, 504},
        {"422 + 82 = 504", 422, 504},
        {"423 + 82 = 505 rounds to 512", 423, 512},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CUIRequestAnnoAndRemoteControl popup(nullptr, DIALOG_TYPE_NORMAL);
        popup.SetTitle("Request Remote Control");
        popup.AddMessage("Hi", FALSE);
        popup.SetLButton("  Cancel  ", TRUE);
        popup.SetRButton("  Request  ", TRUE);
        // Forcing the label's width makes these cases independent of the font. It is done before
        // Show so that the first layout already uses it.
        if (c.forcedTextWidth >= 0)
            gtk_widget_set_size_request(popup.GetMessageLabel(), c.forcedTextWidth, -1);
        popup.Show();
        Pump();
        // Read after Show and Pump, since the popup needs its X window before the server can be
        // asked.
        const ServerGeometry g = GeometryOf(popup);
        EXPECT_EQ(c.width, g.width);
        // Centred on the 1280 x 1024 screen.
        EXPECT_EQ((1280 - int(g.width)) / 2, g.x);
        // The height depends on the font, so the place is worked out from the height read back.
        // Integer division drops the half pixel: a height of 101 would give 461.
        EXPECT_EQ((1024 - int(g.height)) / 2, g.y);
    }
}

TEST(XAsDialogSize, EmptyNoticeIsEightyHighAndPaleYellowWithCutCorners)
{
    CUIRequestAnnoAndRemoteControl notice(nullptr, DIALOG_TYPE_TOOLTIPS);
    // Called before Show, so a button wrongly made here would also show up in the height checked
    // below.
    notice.SetLButton("  Cancel  ", TRUE);  // a notice has no buttons: nothing changes
    notice.Show();
    Pump();
    const ServerGeometry g = GeometryOf(notice);
    EXPECT_EQ(496u, g.width);
    EXPECT_EQ(80u, g.height);
    EXPECT_EQ(nullptr, notice.GetLeftButton());

    const Window w = Xid(notice.GetWindow());
    EXPECT_EQ(0xFFFEADu, RgbAt(w, 250, 2));
    // Most points sit on either side of the outline. The shape spans x 5 to 490 in row 0 and
    // starts at 3 in row 1, 2 in row 2, 1 in row 4 and 0 in row 5. The bottom mirrors this over 80
    // rows: row 75 is cut like row 4, and row 74 is full like row 5.
    struct Point {
        int x, y;
        bool inside;
    } const kCorner[] = {{0, 0, false}, {4, 0, false}, {5, 0, true},   {490, 0, true}, {491, 0, false},
                         {2, 1, false}, {3, 1, true},  {1, 2, false},  {2, 2, true},  {0, 4, false},
                         {1, 4, true},  {0, 5, true},  {0, 79, false}, {5, 79, true}, {495, 75, false},
                         {494, 75, true}, {495, 74, true}, {0, 74, true}};
    for (const Point& p : kCorner) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ(p.inside, InShape(w, p.x, p.y));
    }
}

TEST(XAsDialogPaint, DialogHasBorderTitleBandLineAndStyleBackground)
{
    CUIRequestAnnoAndRemoteControl popup(nullptr, DIALOG_TYPE_NORMAL);
    popup.SetTitle("Remote Control");
    popup.AddMessage("text", FALSE);
    popup.SetRButton(" Take Control ", TRUE);
    popup.Show();
    Pump();
    const Window w = Xid(popup.GetWindow());
    const ServerGeometry g = GeometryOf(popup);
    GtkRequisition title{};
    gtk_widget_size_request(popup.GetTitleLabel(), &title);
    // The band follows the title's requested height, so its rows are computed here rather than
    // fixed, and hold for any font.
    const int band = title.height + 20;
    // Stops the test when the popup is too low, as the reads down to row band + 3 must lie inside
    // the window.
    ASSERT_GT(int(g.height), band + 10);
    // Repeats one level in all three channels: 12 gives 0x0C0C0C.
    auto grey = [](uint32_t v) { return v << 16 | v << 8 | v; };
    EXPECT_EQ(grey(12), RgbAt(w, 250, 0));                      // top border
    EXPECT_EQ(grey(12), RgbAt(w, 0, 40));                       // left border
    EXPECT_EQ(grey(12), RgbAt(w, int(g.width) - 1, 40));        // right border
    EXPECT_EQ(grey(12), RgbAt(w, 4, 1));                        // the rounded corner's edge
    // The band darkens downwards in whole steps. With a band of 40 rows, row 1 gives 241 - 25 / 40
    // = 241, and row 39 gives 241 - 975 / 40 = 217.
    EXPECT_EQ(grey(uint32_t(241 - 25 * 1 / band)), RgbAt(w, 8, 1));
    EXPECT_EQ(grey(uint32_t(241 - 25 * (band - 1) / band)), RgbAt(w, 8, band - 1));
    EXPECT_EQ(0u, RgbAt(w, 8, band));  // the line under the band
    const GdkColor& bg = gtk_widget_get_style(popup.GetWindow())->bg[GTK_STATE_NORMAL];
    // GdkColor channels are 16 bits wide and the low byte is taken here; for a value such as
    // 0xDCDC it equals the high byte.
    EXPECT_EQ(uint32_t((bg.red & 0xFF) << 16 | (bg.green & 0xFF) << 8 | (bg.blue & 0xFF)), RgbAt(w, 8, band + 3));
}

// The nine built-in icons: 32 x 32, shaded (120 to 191 colours with the
// transparent one), each its own; an unknown type shows annotation approval.
TEST(XAsDialogIcons, NineShadedImagesOfTheirOwn)
{
    // Turns an icon into 1024 comparable values, row by row. A missing icon gives an empty vector,
    // which the size check in the loop below reports.
    auto pixels = [](int type) {
        GdkPixbuf* icon = XAsDialogIcon(type);
        std::vector<uint32_t> out;
        if (!icon)
            return out;
        EXPECT_EQ(32, gdk_pixbuf_get_width(icon));
        EXPECT_EQ(32, gdk_pixbuf_get_height(icon));
        EXPECT_TRUE(gdk_pixbuf_get_has_alpha(icon));
        const guchar* p = gdk_pixbuf_get_pixels(icon);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // Rows may be padded, so the row start comes from the rowstride and not from 32 *
                // 4. The 4 bytes per pixel rely on the alpha channel checked above.
                const guchar* q = p + y * gdk_pixbuf_get_rowstride(icon) + x * 4;
                // All fully transparent pixels share one value outside the 24-bit range, so they
                // count as one colour whatever lies beneath; any other alpha counts as opaque.
                out.push_back(q[3] ? uint32_t(q[0]) << 16 | uint32_t(q[1]) << 8 | q[2] : 0xFF000000u);
            }
        // The reference from XAsDialogIcon is given up here, after the last pixel has been read.
        g_object_unref(icon);
        return out;
    };
    std::vector<std::vector<uint32_t>> seen;
    for (int type = ICON_REQUEST_CONTROL_ERROR; type <= ICON_REQUEST_ANNOTATION_SENT; ++type) {
        SCOPED_TRACE(type);
        const std::vector<uint32_t> icon = pixels(type);
        ASSERT_EQ(32u * 32u, icon.size());
        const size_t colours = std::set<uint32_t>(icon.begin(), icon.end()).size();
        EXPECT_GE(colours, 120u);
        EXPECT_LE(colours, 191u);
        EXPECT_EQ(0xFF000000u, icon[0]) << "transparent corner";
        // Comparing with all the earlier icons covers each pair once.
        for (const std::vector<uint32_t>& other : seen)
            EXPECT_NE(other, icon);
        seen.push_back(icon);
    }
    // The types start at 1, so an icon lies at its type minus 1. Types 0 and 42 fall on either
    // side of the valid range.
    EXPECT_EQ(seen[ICON_REQUEST_ANNOTATION_APPROVE - 1], pixels(0));
    EXPECT_EQ(seen[ICON_REQUEST_ANNOTATION_APPROVE - 1], pixels(42));
}

TEST(XAsDialogText, PiecesAreShownAsTypedBoldWhenAskedAndResetStartsOver)
{
    CUIRequestAnnoAndRemoteControl popup(nullptr, DIALOG_TYPE_NORMAL);
    GtkLabel* label = GTK_LABEL(popup.GetMessageLabel());
    // The piece holds markup characters on purpose: read as Pango markup, this text would be
    // malformed and would not show as typed.
    popup.AddMessage("<b>&x", FALSE);
    EXPECT_STREQ("<b>&x", gtk_label_get_text(label));
    // A null piece adds nothing; the text checked below holds just the pieces before and after it.
    popup.AddMessage(nullptr, TRUE);
    popup.AddMessage(" Bob<i>", TRUE);
    EXPECT_STREQ("<b>&x Bob<i>", gtk_label_get_text(label));
    // Bold covers exactly the second piece.
    PangoAttrList* attrs = pango_layout_get_attributes(gtk_label_get_layout(label));
    ASSERT_NE(nullptr, attrs);
    // The iterator belongs to the test and is destroyed after the loop, while the attribute list
    // stays owned by the layout.
    PangoAttrIterator* it = pango_attr_list_get_iterator(attrs);
    std::string boldText;
    const std::string text = gtk_label_get_text(label);
    do {
        gint start = 0, end = 0;
        pango_attr_iterator_range(it, &start, &end);
        auto* weight = reinterpret_cast<PangoAttrInt*>(pango_attr_iterator_get(it, PANGO_ATTR_WEIGHT));
        // The offsets are bytes: the bold piece runs from 5 to 12. The last range may end at the
        // largest int, far past the text, so the end is checked before substr. A range without a
        // weight attribute gives null.
        if (weight && weight->value >= PANGO_WEIGHT_BOLD && end <= int(text.size()))
            boldText += text.substr(size_t(start), size_t(end - start));
    } while (pango_attr_iterator_next(it));
    pango_attr_iterator_destroy(it);
    EXPECT_EQ(" Bob<i>", boldText);

    popup.Reset();
    EXPECT_STREQ("", gtk_label_get_text(label));
    // The result must be this piece alone, which shows that Reset also dropped the earlier pieces
    // and not just the label's text.
    popup.AddMessage("new", FALSE);
    EXPECT_STREQ("new", gtk_label_get_text(label));
}

TEST(XAsDialogClicks, NoticeHidesOnAnyPressDialogOnlyThroughItsButtons)
{
    UseOwnerLogs();
    OwnerLog owner;
    CAsRCWindow window(&owner, kAsRCViewer, 0);
    // The notice comes first because ConfirmDoAnnoMsg hides the question dialog; in the other
    // order the two would not be up together.
    window.ConfirmDoAnnoMsg();
    window.RequestRemoteControlWindow();
    Pump();
    CUIRequestAnnoAndRemoteControl* notice = window.GetNoticePopup();
    CUIRequestAnnoAndRemoteControl* question = window.GetQuestionDialog();
    ASSERT_TRUE(notice->GetVisible());
    ASSERT_TRUE(question->GetVisible());

    // A press in the middle of the question dialog's text: it stays.
    const ServerGeometry q = GeometryOf(*question);
    // A real pointer click goes through the server, so stacking and window shape decide which
    // popup gets it, unlike gtk_button_clicked. The point is left of the middle, at half height.
    pfwgtk::Run({"xdotool", "mousemove", std::to_string(q.x + 60), std::to_string(q.y + int(q.height) / 2), "click",
                 "1"});
    // Nothing is expected to change, so there is no state to wait for; the events just get time to
    // arrive.
    Pump(100);
    EXPECT_TRUE(question->GetVisible());
    EXPECT_TRUE(owner.calls.empty());

    // The notice lies at the same centre; it is hidden first so the
    // question's press above does not reach it. Now press on it alone.
    question->Hide();
    Pump();
    const ServerGeometry n = GeometryOf(*notice);
    // The right button is used, as a notice must close on any button and not only the first.
    pfwgtk::Run({"xdotool", "mousemove", std::to_string(n.x + 40), std::to_string(n.y + 10), "click", "3"});
    // Waits until the notice is gone, for at most 100 rounds, so a lost click ends in a failed
    // check and not in a hang.
    for (int i = 0; i < 100 && notice->GetVisible(); ++i)
        Pump(20);
    EXPECT_FALSE(notice->GetVisible());
    // Closing a notice is not an answer, so the owner hears nothing.
    EXPECT_TRUE(owner.calls.empty());
}

TEST(XAsRCWindowButtons, PressesReachTheHandlerOfTheirExchange)
{
    struct Case {
        const char* name;
        int type;
        // For a viewer this picks the exchange its presses belong to. A presenter goes by the
        // dialog pressed: the row "presenter question left" has status 1 and still expects "left
        // control".
        int annotation;  // the viewer's annotation status
        bool annoDialog; // presenter: the annotation-request dialog rather than the question
        bool right;
        const char* call;  // null: nothing
        // Has a default, so that only the rows without an owner need to name it.
        bool noOwner = false;
    } const kCases[] = {
        {"viewer control left", kAsRCViewer, 0, false, false, "left control"},
        {"viewer control right", kAsRCViewer, 0, false, true, "right control"},
        {"viewer anno left", kAsRCViewer, 1, false, false, "left anno"},
        {"viewer anno right", kAsRCViewer, 1, false, true, "right anno"},
        {"presenter question right", kAsRCPresenter, 0, false, true, "right control"},
        {"presenter question left", kAsRCPresenter, 1, false, false, "left control"},
        {"presenter anno approve", kAsRCPresenter, 0, true, true, "right anno"},
        {"presenter anno decline", kAsRCPresenter, 0, true, false, "left anno"},
        {"other owner kind", 2, 0, false, true, nullptr},
        {"viewer without an owner", kAsRCViewer, 0, false, true, nullptr, true},
        {"presenter without an owner", kAsRCPresenter, 0, true, false, nullptr, true},
    };
    UseOwnerLogs();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Declared before the window, so it is destroyed after it and the window's owner pointer
        // stays valid throughout.
        OwnerLog owner;
        CAsRCWindow window(c.noOwner ? nullptr : &owner, c.type, 0);
        window.SetAnnotationStatus(c.annotation);
        CUIRequestAnnoAndRemoteControl* popup = window.GetQuestionDialog();
        if (c.annoDialog) {
            // The question is up first: the annotation request goes below it.
            window.ResponseAttendeeRemoteControlWindow("Ann", 0);
            window.ResponseAttendeeAnnoControlWindow("Bob");
            popup = window.GetAnnoDialog();
        } else {
            window.RequestRemoteControlWindow();
        }
        Pump();
        ASSERT_TRUE(popup->GetVisible());
        // Emits the clicked signal directly, without the pointer, so another popup lying above
        // cannot take the press.
        gtk_button_clicked(GTK_BUTTON(c.right ? popup->GetRightButton() : popup->GetLeftButton()));
        Pump();
        // The popup closes on a press even when no owner is there to be told.
        EXPECT_FALSE(popup->GetVisible());
        if (c.call) {
            // The count is asserted first: it guards the index below and shows that a press is
            // reported just once.
            ASSERT_EQ(1u, owner.calls.size());
            EXPECT_EQ(c.call, owner.calls[0]);
        } else {
            EXPECT_TRUE(owner.calls.empty());
        }
    }
}

TEST(XAsRCWindowPlacement, AnnotationRequestGoesBelowAVisibleQuestion)
{
    UseOwnerLogs();
    OwnerLog owner;
    CAsRCWindow window(&owner, kAsRCPresenter, 2);
    // Alone: centred, yet its presses carry flag 1.
    window.ResponseAttendeeAnnoControlWindow("Bob");
    Pump();
    const ServerGeometry alone = GeometryOf(*window.GetAnnoDialog());
    EXPECT_EQ((1024 - int(alone.height)) / 2, alone.y);
    EXPECT_EQ(1, window.GetAnnoDialog()->GetPos());

    // Hidden first, so that the next request is placed anew, now with the question visible.
    window.GetAnnoDialog()->Hide();
    window.ResponseAttendeeRemoteControlWindow("Ann", 0);
    window.ResponseAttendeeAnnoControlWindow("Bob");
    Pump();
    const ServerGeometry below = GeometryOf(*window.GetAnnoDialog());
    // The offset uses the dialog's own height, not the question's. A height of 150 gives 437 + 150
    // + 20 = 607.
    EXPECT_EQ((1024 - int(below.height)) / 2 + int(below.height) + 20, below.y);
    // A new remote-control request shows the annotation request again, still below.
    window.ResponseAttendeeRemoteControlWindow("Cid", 1);
    Pump();
    EXPECT_TRUE(window.GetAnnoDialog()->GetVisible());
    EXPECT_EQ(below.y, GeometryOf(*window.GetAnnoDialog()).y);
    const ServerGeometry question = GeometryOf(*window.GetQuestionDialog());
    // The question keeps the centre; only the annotation request gives way.
    EXPECT_EQ((1024 - int(question.height)) / 2, question.y);
}

// Returns a copy of the text as shown, without attributes, so it outlasts later changes to the
// label.
std::string TextOf(CUIRequestAnnoAndRemoteControl* popup)
{
    return gtk_label_get_text(GTK_LABEL(popup->GetMessageLabel()));
}

TEST(XAsRCWindowPrompts, PresenterTextsFollowTheSharedKindAndTheCounts)
{
    // Kinds 0, 1 and 5 share the word "desktop"; the others have their own.
    struct Case {
        int share;
        const char* word;
    } const kShares[] = {{0, "desktop"}, {1, "desktop"}, {5, "desktop"}, {2, "applications"},
                         {3, "web browser"}, {4, "Meeting Window"}};
    for (const Case& c : kShares) {
        SCOPED_TRACE(c.share);
        // No owner is needed, as no button is pressed here.
        CAsRCWindow window(nullptr, kAsRCPresenter, c.share);
        window.ResponseAttendeeRemoteControlWindow("<Ann & co>", 0);
        const std::string text = TextOf(window.GetQuestionDialog());
        // Position 0 makes this a prefix check, since more text may follow. The name holds markup
        // characters, which must come through unchanged.
        EXPECT_EQ(0u, text.find(std::string("<Ann & co> is requesting remote control of your shared ") + c.word))
            << text;
        // The second argument 0 leaves the annotation warning out; the call with 1 after this loop
        // must bring it in.
        EXPECT_EQ(std::string::npos, text.find("annotation will stop"));
        EXPECT_EQ(REQUEST, window.GetCurrentAttendeeRemoteControlStatus());
        window.PromptAttendeeGotRemoteControlMsg("Ann");
        EXPECT_EQ(std::string("Ann can control your shared ") + c.word + " now.\nClick anywhere to regain control.",
                  TextOf(window.GetNoticePopup()));
    }

    CAsRCWindow window(nullptr, kAsRCPresenter, 0);
    window.ResponseAttendeeRemoteControlWindow("Ann", 1);
    EXPECT_NE(std::string::npos, TextOf(window.GetQuestionDialog()).find("annotation will stop.\nDo you want to continue?"));

    struct Others {
        int others;
        const char* text;
    } const kOthers[] = {
        {0, "Ann are requesting to annotate\non the shared content.\n\n"},
        {1, "Ann and  1  other participant are requesting to annotate\non the shared content.\n\n"},
        {3, "Ann and  3  other participants are requesting to annotate\non the shared content.\n\n"},
    };
    // The window is reused and the whole text compared, so each request must replace the one
    // before. One other participant takes the singular, three the plural.
    for (const Others& o : kOthers) {
        SCOPED_TRACE(o.others);
        window.ResponseAttendeesAnnoControlWindow("Ann", o.others);
        EXPECT_EQ(std::string(o.text) +
                      "During annotation, you cannot control the shared content until you stop annotating.",
                  TextOf(window.GetAnnoDialog()));
        EXPECT_EQ(REQUEST, window.GetCurrentAnnoAttendeeRemoteControlStatus());
    }

    struct Count {
        int count;
        const char* text;
    } const kCounts[] = {{-1, ""}, {0, ""}, {1, "Ann and you can start annotating now."},
                         {4, "You and  4  other participants can start annotating now."}};
    // Counts of 0 and below give an empty notice that is still shown. Each call must also leave
    // the annotation dialog hidden, which the table above had filled.
    for (const Count& c : kCounts) {
        SCOPED_TRACE(c.count);
        window.PromptPresentAndAttendeeAnnoControlMsg("Ann", c.count);
        Pump();
        EXPECT_EQ(c.text, TextOf(window.GetNoticePopup()));
        EXPECT_TRUE(window.GetNoticePopup()->GetVisible());
        EXPECT_FALSE(window.GetAnnoDialog()->GetVisible());
    }
    // After the last case the notice holds one line and keeps the 80 pixels of an empty one.
    EXPECT_EQ(80, window.GetNoticePopup()->GetGeometry().height);
}

TEST(XAsRCWindowPrompts, ViewerPromptsMoveTheRequestStatuses)
{
    using Prompt = void (CAsRCWindow::*)();
    struct Case {
        const char* name;
        Prompt prompt;
        // Both statuses start from this value, so one that a prompt leaves alone is seen to keep
        // it. The "request" row starts at TAKEOVER: its control status must drop to NOACTION while
        // the annotation status stays.
        RemoteControl before;
        RemoteControl control;  // the remote-control request status after
        RemoteControl anno;     // the annotation request status after
        const char* right;      // the right button's label
        bool leftShown;
    } const kCases[] = {
        {"request", &CAsRCWindow::RequestRemoteControlWindow, TAKEOVER, NOACTION, TAKEOVER, "  Request  ", true},
        {"sent", &CAsRCWindow::PromptSentRequestRemoteControlMsg, REQUEST, REQUEST, REQUEST, "  Close  ", false},
        {"take over", &CAsRCWindow::TakeOverRemoteControlWindow, REQUEST, TAKEOVER, REQUEST, " Take Control ", false},
        {"again", &CAsRCWindow::AgainRequestRemoteControlWindow, REQUEST, NOACTION, REQUEST, "  Request  ", true},
        {"declined", &CAsRCWindow::DeclineRequestRemoteControlWindow, REQUEST, NOACTION, REQUEST, "  Request  ", true},
        {"granted", &CAsRCWindow::HostGrantRemoteControlWindow, REQUEST, TAKEOVER, REQUEST, " Take Control ", false},
        {"anno declined", &CAsRCWindow::DeclineRequestRemoteAnnoWindow, REQUEST, REQUEST, NOACTION, "  Request  ",
         true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CAsRCWindow window(nullptr, kAsRCViewer, 0);
        window.SetRequestRemoteControlStatus(c.before);
        window.SetRequestAnnoControlStatus(c.before);
        (window.*c.prompt)();
        Pump();
        EXPECT_EQ(c.control, window.GetCurrentRequestRemoteControlStatus());
        EXPECT_EQ(c.anno, window.GetCurrentRequestAnnoControlStatus());
        CUIRequestAnnoAndRemoteControl* q = window.GetQuestionDialog();
        EXPECT_TRUE(q->GetVisible());
        // The spaces around the word are part of the label and are compared too.
        EXPECT_STREQ(c.right, gtk_button_get_label(GTK_BUTTON(q->GetRightButton())));
        // The prompts with "Close" or "Take Control" show just the right button.
        EXPECT_EQ(c.leftShown, bool(GTK_WIDGET_VISIBLE(q->GetLeftButton())));
    }

    CAsRCWindow window(nullptr, kAsRCViewer, 0);
    window.RequestRemoteAnnoControlWindow();
    Pump();
    // Confirming replaces the question with the notice and moves the annotation status to
    // TAKEOVER, as the checks below show.
    window.ConfirmDoAnnoMsg();
    Pump();
    EXPECT_FALSE(window.GetQuestionDialog()->GetVisible());
    EXPECT_TRUE(window.GetNoticePopup()->GetVisible());
    EXPECT_EQ(TAKEOVER, window.GetCurrentRequestAnnoControlStatus());
    EXPECT_EQ("You can start annotating now.", TextOf(window.GetNoticePopup()));
    window.HideAllPopupWindow();
    Pump();
    EXPECT_FALSE(window.GetNoticePopup()->GetVisible());
}

}  // namespace
}  // namespace appshare
