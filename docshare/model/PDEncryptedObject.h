// The enciphered wrapper (class 253) that annotations and pointers travel
// in: its body is the cipher text of one whole annotation record.
#pragma once

#include "docshare/object/PDResource.h"

constexpr uint16_t PD_OBJ_ENCRYPTED = 253;

struct tagPDEncryptedObject {
    uint16_t EncryptedLength;
};

class CPDEncryptedObject : public CPDCoreObject {
public:
    CPDEncryptedObject() { SetObjectType(PD_OBJ_ENCRYPTED); }
    ~CPDEncryptedObject() override;
    CPDEncryptedObject(const CPDEncryptedObject&) = delete;
    CPDEncryptedObject& operator=(const CPDEncryptedObject&) = delete;

    DWORD GetSerializeSize() override { return 14 + DWORD(m_struPDEncryptedObject.EncryptedLength); }
    bool ReadCoreData_Early(CPDArchive& arFile) override;
    bool WriteCoreData_Early(CPDArchive& arFile) override;
    uint8_t GetSizeWidth() override;

    uint16_t GetType() const { return GetObjectType(); }
    uint16_t GetEncryptedDataLength() const { return m_struPDEncryptedObject.EncryptedLength; }
    const unsigned char* GetEncryptedData() const { return m_pEncryptedData; }
    // Frees the held cipher text and keeps a copy of the bytes given (both
    // a length and bytes are needed).
    void SetEncryptedData(uint16_t nLength, const unsigned char* pData);

    // Reads one wrapper, deciphers it and returns the annotation or pointer
    // inside (the caller's), or null: no document, a damaged wrapper, a
    // failing cipher, a class other than 64 to 72, or a record that does not
    // read.
    static CPDIDObject* DecryptFromArchive(CPDArchive& arFile, CPDDoc* pDoc, unsigned char nReadPolicy);

private:
    tagPDEncryptedObject m_struPDEncryptedObject = {};
    unsigned char* m_pEncryptedData = nullptr;
};
