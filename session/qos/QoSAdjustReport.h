// The bandwidth evaluator's adjust report: a tab-separated text file, one
// line per adjustment cycle, assembled value by value and written whole.
#pragma once

#include <cstdio>

#include "session/qos/QoSInterface.h"
#include "toolkit/CmReferenceControl.h"
#include "toolkit/CmString.h"
#include "toolkit/TrvObject.h"

class CM_OS_EXPORT CQoSAdjustReport : public trv::CObject<CQoSAdjustReport, CCmMutexNullSingleThread>,
                                      public CCmReferenceControlT<CCmMutexNullSingleThread>
{
public:
    // Creates or truncates the file, private to the user (0600); a symbolic
    // link or anything but a regular file at that name is refused, and the
    // report then lives on without a file.
    explicit CQoSAdjustReport(const char* pFileName);
    ~CQoSAdjustReport() override;

    CQoSAdjustReport& operator<<(const char* psz);
    CQoSAdjustReport& operator<<(const CCmString& str);
    CQoSAdjustReport& operator<<(char c) { return *this << static_cast<int>(c); }
    CQoSAdjustReport& operator<<(short s) { return *this << static_cast<int>(s); }
    CQoSAdjustReport& operator<<(unsigned char uc) { return *this << static_cast<int>(uc); }
    CQoSAdjustReport& operator<<(unsigned short us) { return *this << static_cast<int>(us); }
    CQoSAdjustReport& operator<<(int n);
    CQoSAdjustReport& operator<<(unsigned int u);
    CQoSAdjustReport& operator<<(long l);
    CQoSAdjustReport& operator<<(unsigned long ul);
    CQoSAdjustReport& operator<<(long long ll);
    CQoSAdjustReport& operator<<(float f) { return *this << static_cast<double>(f); }
    CQoSAdjustReport& operator<<(double d);
    CQoSAdjustReport& operator<<(const void* p);

    // Writes the assembled line (with a line feed when bNewLine) in one go and
    // empties it; 10001 without a file, with an empty line or a failed write.
    CmResult flush(bool bNewLine);

    bool IsOpen() const { return m_fp != nullptr; }
    const CCmString& GetFileName() const { return m_strFileName; }

private:
    void AppendFormatted(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));

    FILE* m_fp;
    CCmString m_LineBuff;
    CCmString m_strFileName;
};

// The report file of one evaluator in the home folder's "logs" folder:
// "<home>/logs/<process>_0x<address>_<id>.txt", where the process name is cut
// at its first "." and the process name and id keep only [A-Za-z0-9_-]
// (other characters become "_"). The "logs" folder is made 0700 when missing.
CM_OS_EXPORT CCmString QoSAdjustReportFileName(const void* pEvaluator, const CCmString& strEvaID);
