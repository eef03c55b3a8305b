// What the remote view hears of the documents: every document notification
// outside the receive dispatch runs the sender of its change (the page, the
// viewport and the other senders' files), so that the local user's changes
// reach the other participants and the recording.
#include "docshare/playback/DvRemoteViewImpl.h"

#include "docshare/model/PDNotices.h"
#include "docshare/playback/DvSendPdu.h"

// Maps a document notification's code to one sender method and converts lParam to what that sender
// takes: a number, a pointer, or nothing. The lock count is tested before the code is looked at,
// so while output is locked no sender runs and the result is 0. Otherwise the result is 1, even
// for a code that has no sender here. Structures behind lParam stay the caller's: they are passed
// on, and nothing here frees them.
int CDvRemoteViewImpl::OnDocNotify(WPARAM wCode, LPARAM lParam)
{
    // A received PDU's own changes are not sent back.
    if (GetOutputLockCount() != 0)
        return 0;
    // The code alone decides how lParam is read, so a caller that pairs a code with the wrong kind
    // of value gets it cast without a check.
    switch (static_cast<unsigned>(wCode)) {
    case PD_NOTIFY_CHANGE_PAGE:
        OnChangeCurrentPage(static_cast<long>(lParam));
        break;
    case PD_NOTIFY_CHANGE_ZOOM:
        OnChangeCurrentZoom(reinterpret_cast<CPDWbPage*>(lParam));
        break;
    case PD_NOTIFY_FULL_SCREEN:
        OnFullScreen();
        break;
    case PD_NOTIFY_CLEAR_DRAWING:
        OnClearDrawing(static_cast<long>(lParam));
        break;
    case PD_NOTIFY_OBJECT_CREATE:
        OnObjectCreate(reinterpret_cast<const tagNS_OBJCREATE*>(lParam));
        break;
    case PD_NOTIFY_OBJECT_DELETE:
        OnObjectDelete(reinterpret_cast<const tagNS_OBJDELETE*>(lParam));
        break;
    case PD_NOTIFY_NEW_DOCUMENT:
        OnNewDocument(static_cast<DWORD>(lParam));
        break;
    // A received append raises this same code with the address of a two-field notice in lParam.
    // The cast to a number fits only the local form, which is why the lock test has to come first.
    case PD_NOTIFY_NEW_PAGE:
        OnNewPage(static_cast<long>(lParam));
        break;
    case PD_NOTIFY_SYNC_VIEWPORT:
        OnSyncViewport(static_cast<long>(lParam));
        break;
    case PD_NOTIFY_EXIT_FULL_SCREEN:
        OnExitFullScreen();
        break;
    case PD_NOTIFY_BEGIN_IMPORT:
        OnBeginImportFile(reinterpret_cast<const DvBeginImportNotice*>(lParam));
        break;
    case PD_NOTIFY_END_IMPORT:
        OnEndImportFile(reinterpret_cast<const DvEndImportNotice*>(lParam));
        break;
    case PD_NOTIFY_CHANGE_PAGE_BACK:
        OnChangeCurrentPageBack(static_cast<long>(lParam));
        break;
    case PD_NOTIFY_UPDATE_SESSION_DATA:
        OnRequestUpdateSessionData(static_cast<long>(lParam));
        break;
    case PD_NOTIFY_CLEAR_POINTERS:
        OnClearAllPointers(static_cast<long>(lParam));
        break;
    case PD_NOTIFY_ANIMATION_ACTION:
        OnAnimationAction(reinterpret_cast<const tagPDAnimationEventPDU*>(lParam));
        break;
    case PD_NOTIFY_ANIM_EVENT:
        OnAnimEventSend(static_cast<long>(lParam));
        break;
    case PD_NOTIFY_DOCUMENT_SETTINGS:
        OnDocumentSettingsSend(static_cast<long>(lParam));
        break;
    // The fixed second argument is not part of the notice; the sender gets 1 for each switch that
    // arrives this way.
    case PD_NOTIFY_SWITCH_DOCUMENT:
        OnSwitchDocument(static_cast<long>(lParam), 1);
        break;
    case PD_NOTIFY_CLOSE_DOCUMENT:
        OnClearDocument(static_cast<long>(lParam));
        break;
    case PD_NOTIFY_RENAME_DOCUMENT:
        OnRenameDocument(static_cast<long>(lParam));
        break;
    case PD_NOTIFY_ADVANCE_PAGE:
        // The sender takes the dereferenced notice, so null is filtered out here; the other
        // pointer cases hand their pointer on untested.
        if (const auto* p = reinterpret_cast<const DvAdvancePageNotice*>(lParam))
            OnAdvancePage(*p);
        break;
    case PD_NOTIFY_SET_PRESENTER:
        OnSetPresenter(static_cast<long>(lParam));
        break;
    case PD_NOTIFY_NEED_SYNC_VIEWPORT:
        OnNeedSyncViewport(static_cast<long>(lParam));
        break;
    case PD_NOTIFY_SLIDES_STATUS:
        OnSendAllSlidesStatus(reinterpret_cast<const tagDVSlideStatusPdu*>(lParam));
        break;
    case PD_NOTIFY_CLEAR_ALL_DRAWING:
        OnClearAllDrawing(static_cast<long>(lParam));
        break;
    case PD_NOTIFY_SESSION_CTRL:
        OnUpdateSessionCtrlInfo(reinterpret_cast<CDvSessionCtrlContext*>(lParam));
        break;
    case PD_NOTIFY_REORDER_DOCUMENT:
        OnReorderDocument();
        break;
    default:
        break;
    }
    return 1;
}

