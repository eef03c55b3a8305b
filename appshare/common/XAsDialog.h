// The borderless popup of the remote-control and annotation prompts: a
// dialog (title, icon, text, two buttons) or a notice (icon and wrapped
// text, gone on a click), drawing its own rounded frame through a shape
// mask and a background picture.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <vector>

namespace appshare {

class CAsRCWindow;

enum DIALOG_TYPE { DIALOG_TYPE_NORMAL = 1, DIALOG_TYPE_TOOLTIPS = 2 };

enum ICON_TYPE {
    ICON_REQUEST_CONTROL_ERROR = 1,
    ICON_REQUEST_CONTROL_APPROVE = 2,
    ICON_REQUEST_CONTROL_QUESTION = 3,
    ICON_REQUEST_CONTROL_SENT = 4,
    ICON_REQUEST_CONTROL_CAUTION = 5,
    ICON_REQUEST_ANNOTATION_ERROR = 6,
    ICON_REQUEST_ANNOTATION_APPROVE = 7,
    ICON_REQUEST_ANNOTATION_QUESTION = 8,
    ICON_REQUEST_ANNOTATION_SENT = 9,
};

// Size of a popup from the requested sizes of its parts: the width is the
// text's plus 82, at least 496, rounded up to a multiple of 8; the height
// the text's plus 50, for a dialog plus the title band (the title's height
// plus 20), 10 and the button's height plus 20; at least 80.
struct XAsDialogGeometry {
    int width;
    int height;
    int titleBand;
};
XAsDialogGeometry XAsDialogMeasure(bool bDialog, int textWidth, int textHeight, int titleHeight, int buttonHeight);

// The popup's picture, 4 bytes a pixel (red, green, blue, alpha), rows of
// 4 * width bytes: cut corners transparent, a notice pale yellow, a dialog
// with a dark border, a grey gradient title band, a black line under it
// and the background colour below. Empty for a size below 6 x 10.
std::vector<uint8_t> XAsDialogPicture(bool bDialog, const XAsDialogGeometry& geometry, const uint8_t background[3]);

// The 32 x 32 picture of a prompt icon (an unknown type gives the
// annotation-approve one); the caller owns the reference.
GdkPixbuf* XAsDialogIcon(int type);

class CUIRequestAnnoAndRemoteControl {
public:
    CUIRequestAnnoAndRemoteControl(CAsRCWindow* pointer, DIALOG_TYPE type);
    CUIRequestAnnoAndRemoteControl(const CUIRequestAnnoAndRemoteControl&) = delete;
    CUIRequestAnnoAndRemoteControl& operator=(const CUIRequestAnnoAndRemoteControl&) = delete;
    virtual ~CUIRequestAnnoAndRemoteControl();

    void SetTitle(const char* title);
    void SetIcon(ICON_TYPE type);
    void SetLButton(const char* label, gboolean show);
    void SetRButton(const char* label, gboolean show);
    // Appends a piece, shown as typed (escaped), in bold when asked; the
    // first piece after Reset starts a new text.
    void AddMessage(const char* text, gboolean bold);
    void Reset();
    // Sizes and paints the popup, places it (centred, or below the centre
    // with a nonzero position flag) and brings it to the front.
    void Show();
    void Hide();
    gboolean GetVisible();
    void SetPos(int pos) { m_npos = pos; }
    int GetPos() const { return m_npos; }

    // Widgets, for the owner's placement and for tests.
    GtkWidget* GetWindow() const { return dialog; }
    GtkWidget* GetTitleLabel() const { return title_label; }
    GtkWidget* GetMessageLabel() const { return message_label; }
    GtkWidget* GetLeftButton() const { return left_button; }
    GtkWidget* GetRightButton() const { return right_button; }
    // The picture's geometry of the last Show.
    const XAsDialogGeometry& GetGeometry() const { return m_geometry; }

private:
    void Create();
    void Destroy();
    static void OnButtonClicked(GtkWidget* button, gpointer data);
    static gboolean OnNoticePressed(GtkWidget* widget, GdkEventButton* event, gpointer data);

    CAsRCWindow* m_pAsRCWindow;
    DIALOG_TYPE dialog_type;
    gboolean first_message = TRUE;
    int m_npos = 0;
    GtkWidget* dialog = nullptr;
    GtkWidget* vbox = nullptr;
    GtkWidget* title_label = nullptr;
    GtkWidget* content_area = nullptr;
    GtkWidget* action_area = nullptr;
    GtkWidget* icon = nullptr;
    GtkWidget* message_label = nullptr;
    GtkWidget* left_button = nullptr;
    GtkWidget* right_button = nullptr;
    GString* message_text = nullptr;
    XAsDialogGeometry m_geometry = {0, 0, 0};
};

}  // namespace appshare
