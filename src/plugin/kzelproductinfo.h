#ifndef ZEL_PLUGIN_KZELPRODUCTINFO_H
#define ZEL_PLUGIN_KZELPRODUCTINFO_H
// Internal: not part of the interface.

#include "core/karraytemplate.h"
#include "core/kinternetdownload.h"
#include "core/kstring.h"

namespace zelsdk_2012_0 {

class KStringList;

/// One released package as a version-information document describes it: product, package
/// version, operating system, version, build number, address, whether it is shown, and its
/// messages by language. The record owns its message list.
class KZelProductInfo
{
public:
    /// Takes the message list (which may be null) and its messages: each item's text is its
    /// language, its reference a KString made with ZelSdkAllocObject holding the message.
    KZelProductInfo(const char* product, const char* packageVersion, const char* os, const char* version,
                    const char* buildNumber, const char* url, KStringList* messages, bool show);
    /// A shown record with one message in the language.
    KZelProductInfo(const char* product, const char* packageVersion, const char* os, const char* version,
                    const char* buildNumber, const char* url, const char* language, const char* message);
    /// Copies have message lists of their own.
    KZelProductInfo(const KZelProductInfo& other);
    KZelProductInfo& operator=(const KZelProductInfo& other);
    /// Releases the message list and its messages.
    virtual ~KZelProductInfo();

    bool Show() const { return mShow; }
    int GetLangCount() const;
    /// The language of message i; empty outside 0 to count - 1.
    KString GetLang(int index) const;
    KString GetProduct() const { return mProduct; }
    KString GetPackageVersion() const { return mPackageVersion; }
    KString GetOS() const { return mOS; }
    KString GetVersion() const { return mVersion; }
    KString GetBuildNumber() const { return mBuildNumber; }
    KString GetURL() const { return mURL; }
    /// Message i; empty outside 0 to count - 1.
    KString GetMessageStr(int index) const;

private:
    void CopyMessages(const KStringList* messages);
    void ReleaseMessages();

    KString mProduct;
    bool mShow;
    KString mPackageVersion;
    KString mOS;
    KString mVersion;
    KString mBuildNumber;
    KString mURL;
    KStringList* mMessages;
};

/// Reads version-information documents (XML, root "zelinfo") into records, which it owns,
/// and picks those newer than a given record.
class KZelProductInfoBuilder
{
public:
    /// The form of qsort's comparison functions.
    typedef int (*CompareFunc)(const void* a, const void* b);

    KZelProductInfoBuilder() = default;
    /// Copies have copies of the records.
    KZelProductInfoBuilder(const KZelProductInfoBuilder& other);
    KZelProductInfoBuilder& operator=(const KZelProductInfoBuilder& other);
    /// Destroys the records it read: the pointers FillArray handed out go with them.
    virtual ~KZelProductInfoBuilder();

    /// Downloads the document at the address (within the download limits), reads its records
    /// with the language and appends to result every record read so far for which
    /// sameProduct(current, record) is 0, that is shown and that compare(&current, &record)
    /// orders after current; then sorts result with compare. False, result untouched, when
    /// nothing was downloaded or it does not parse (or current or a function is missing).
    bool FillArray(const char* url, KArrayTemplate<KZelProductInfo*>& result, KZelProductInfo* current,
                   CompareFunc sameProduct, CompareFunc compare, const char* language);
    /// Reads the document's records with the language ("ENU" takes "message" elements too),
    /// appending them; false when the text does not parse. A document with another root
    /// element gives no records.
    bool ReadDocument(const char* text, const char* language);

    int GetRecordCount() const { return mRecords.GetCount(); }
    /// Null outside 0 to count - 1.
    KZelProductInfo* GetRecord(int index) const;

    /// The bounds of the download of FillArray.
    void SetDownloadLimits(const KInternetDownloadLimits& limits) { mLimits = limits; }

private:
    void CopyRecords(const KZelProductInfoBuilder& other);
    void ReleaseRecords();

    KArrayTemplate<KZelProductInfo*> mRecords;
    KInternetDownloadLimits mLimits;
};

} // namespace zelsdk_2012_0

#endif
