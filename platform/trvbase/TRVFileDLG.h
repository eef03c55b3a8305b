// Modal file dialog of the base class library over GTK's file chooser. The
// caller runs GTK (gtk_init) before showing one.
#pragma once

#include "platform/trvbase/TRVBaseDef.h"
#include "platform/trvbase/TRVString.h"

enum {
    TRV_FILEDLG_OPEN = 1,
    TRV_FILEDLG_SAVE = 10,
    TRV_ID_OK = 5100,
    TRV_ID_CANCEL = 5101,
};

class TRV_EXPORT TRVFileDLG {
public:
    // pParent: the GtkWindow to stay over, or null. lpszFilter: items split
    // by "|", each a pattern ("*.qmv") or a name with the pattern in
    // parentheses ("All files(*.*)"). Null texts mean none.
    TRVFileDLG(void* pParent, int nMode, const char* lpszFilter, const char* lpszTitle,
               const char* lpszDirectory, const char* lpszFileName);
    TRVFileDLG(const TRVFileDLG&) = delete;
    TRVFileDLG& operator=(const TRVFileDLG&) = delete;

    // Runs the dialog: TRV_ID_OK when the user confirmed a file, else
    // TRV_ID_CANCEL.
    int ShowModal();
    // The file confirmed by the last ShowModal; empty otherwise.
    void GetFullPath(TRVString& out) const { out = m_strPath; }

private:
    void* m_pParent;
    int m_nMode;
    TRVString m_strFilter, m_strTitle, m_strDirectory, m_strFileName, m_strPath;
};
