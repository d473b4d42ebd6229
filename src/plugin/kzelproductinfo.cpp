/*
 * Downloads an XML list of product releases, turns it into records and picks those that rank after
 * a given current product. The builder fetches the document, walks its "os" and "zelplugin"
 * elements, and appends one record per plugin to an array it owns. Values not given for a plugin
 * are carried over from the one before it. A record owns its list of messages, whose entries are
 * separately allocated strings kept as integer references, so copying and freeing go through the
 * helpers here. Arrays filled for callers only borrow the builder's records.
 */
#include "plugin/kzelproductinfo.h"

#include "core/kstringlist.h"
#include "core/kzelmemoryallocator.h"
#include "core/xmlhelper.h"

#include <libxml/tree.h>

#include <cstdint>
#include <cstring>

namespace zelsdk_2012_0 {

namespace {

// The list stores each message pointer as a 64-bit number. The cast back holds only for entries
// added by AddMessage, or made in the same way.
KString* MessageOf(const KStringList& list, int index)
{
    return reinterpret_cast<KString*>(static_cast<uintptr_t>(list.GetReferenceAt(index)));
}

// Appends an item of the language holding a new copy of the message; false when memory runs
// out (nothing is then added).
bool AddMessage(KStringList& list, const char* language, const char* message)
{
    KString* text = ZelSdkAllocObject<KString>(message);
    if (!text)
        return false;
    if (list.Add(language, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(text))) < 0) {
        // A negative result means the list did not take the entry, so the string still belongs to
        // this function and is freed here.
        ZelSdkFreeObject(text);
        return false;
    }
    return true;
}

void FreeMessageList(KStringList* list)
{
    if (!list)
        return;
    // The list sees its references as plain numbers, so the strings must be freed one by one
    // before the list itself goes.
    for (int i = 0; i < list->GetCount(); ++i)
        ZelSdkFreeObject(MessageOf(*list, i));
    ZelSdkFreeObject(list);
}

bool IsElement(const xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// An attribute's text; absent is empty.
KString Attribute(const xmlNode* element, const char* name, bool* present = nullptr)
{
    // libxml2 returns an allocated copy here, so the text is taken over into a KString before
    // xmlFree releases it. "present" lets a caller tell an absent attribute from an empty one.
    xmlChar* value = xmlGetProp(element, reinterpret_cast<const xmlChar*>(name));
    if (present)
        *present = value != nullptr;
    KString text(value ? reinterpret_cast<const char*>(value) : "");
    xmlFree(value);
    return text;
}

KString Content(const xmlNode* node)
{
    xmlChar* value = xmlNodeGetContent(node);
    KString text(value ? reinterpret_cast<const char*>(value) : "");
    xmlFree(value);
    return text;
}

// The values carried from one record to the next: a record takes whatever they hold.
struct Carried
{
    KString mOS;
    KString mProduct;
    KString mPackageName;
    KString mPackageVersion;
    KString mVersion;
    KString mBuildNumber;
    KString mURL;
};

// Reads the children of one "zelplugin" into the carried values and the messages.
void ReadPlugin(const xmlNode* plugin, const char* language, Carried& carried, KStringList& messages)
{
    // Maps an element name to the carried member it fills, so a further simple text field needs
    // only another row in the table.
    struct Field
    {
        const char* mName;
        KString Carried::*mValue;
    };
    static const Field kFields[] = {
        {"package_name", &Carried::mPackageName}, {"package_version", &Carried::mPackageVersion},
        {"version_number", &Carried::mVersion},   {"build_number", &Carried::mBuildNumber},
        {"url", &Carried::mURL},
    };
    // Elements are handled in document order, and a repeated field overwrites the earlier value.
    for (const xmlNode* child = plugin->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        bool known = false;
        for (const Field& field : kFields) {
            if (IsElement(child, field.mName)) {
                carried.*field.mValue = Content(child);
                known = true;
            }
        }
        if (known)
            continue;
        if (IsElement(child, "message")) {
            const xmlNode* text = child->children;
            // A plain message is used only when the language is exactly "ENU" and the element
            // starts with text; otherwise reading goes on with the next child.
            if (text && text->type == XML_TEXT_NODE && std::strcmp(language, "ENU") == 0) {
                AddMessage(messages, "", text->content ? reinterpret_cast<const char*>(text->content) : "");
                // Fields that follow the message are not read for this record. If version 1.0 was
                // carried in and "version_number" 2.0 comes after the message, the record keeps
                // 1.0.
                return; // a message in the default language ends the record's reading
            }
        } else if (IsElement(child, "message_loc")) {
            for (const xmlNode* localized = child->children; localized; localized = localized->next) {
                // The child element's name is the language code, compared with case. The first
                // match within one "message_loc" is taken.
                if (IsElement(localized, language)) {
                    AddMessage(messages, "", Content(localized).Buffer());
                    break;
                }
            }
        }
    }
}

// An absent attribute leaves the value as it was, while one that is present but empty overwrites
// it.
void SetWhenPresent(const xmlNode* element, const char* name, KString& value)
{
    bool present = false;
    KString text = Attribute(element, name, &present);
    if (present)
        value = text;
}

// Plugins are shown by default: only "0" or "false", in any letter case, hides one. A value such
// as "no" still shows it.
bool IsHidden(const xmlNode* plugin)
{
    bool present = false;
    const KString show = Attribute(plugin, "show", &present);
    return present && (show == "0" || show.CompareNoCase("false") == 0);
}

} // namespace

// Takes ownership of the message list, which the destructor frees together with its strings. The
// caller must not free or share it afterwards.
KZelProductInfo::KZelProductInfo(const char* product, const char* packageVersion, const char* os, const char* version,
                                 const char* buildNumber, const char* url, KStringList* messages, bool show)
    : mProduct(product), mShow(show), mPackageVersion(packageVersion), mOS(os), mVersion(version),
      mBuildNumber(buildNumber), mURL(url), mMessages(messages)
{
}

KZelProductInfo::KZelProductInfo(const char* product, const char* packageVersion, const char* os, const char* version,
                                 const char* buildNumber, const char* url, const char* language, const char* message)
    : mProduct(product), mShow(true), mPackageVersion(packageVersion), mOS(os), mVersion(version),
      mBuildNumber(buildNumber), mURL(url), mMessages(ZelSdkAllocObject<KStringList>())
{
    // If the list could not be allocated, the record simply has no messages and GetLangCount gives
    // 0.
    if (mMessages)
        AddMessage(*mMessages, language, message);
}

KZelProductInfo::KZelProductInfo(const KZelProductInfo& other)
    : mProduct(other.mProduct), mShow(other.mShow), mPackageVersion(other.mPackageVersion), mOS(other.mOS),
      mVersion(other.mVersion), mBuildNumber(other.mBuildNumber), mURL(other.mURL), mMessages(nullptr)
{
    // The messages are duplicated rather than shared, since both records free their own list when
    // destroyed.
    CopyMessages(other.mMessages);
}

KZelProductInfo& KZelProductInfo::operator=(const KZelProductInfo& other)
{
    // Without this test, assigning a record to itself would free the messages it is about to copy.
    if (this == &other)
        return *this;
    mProduct = other.mProduct;
    mShow = other.mShow;
    mPackageVersion = other.mPackageVersion;
    mOS = other.mOS;
    mVersion = other.mVersion;
    mBuildNumber = other.mBuildNumber;
    mURL = other.mURL;
    ReleaseMessages();
    CopyMessages(other.mMessages);
    return *this;
}

KZelProductInfo::~KZelProductInfo() { ReleaseMessages(); }

// Overwrites mMessages without freeing it, so callers must have released or nulled it first. When
// memory runs out, some or all messages are left out and no error is reported.
void KZelProductInfo::CopyMessages(const KStringList* messages)
{
    if (!messages)
        return;
    mMessages = ZelSdkAllocObject<KStringList>();
    if (!mMessages)
        return;
    for (int i = 0; i < messages->GetCount(); ++i) {
        const KString* message = MessageOf(*messages, i);
        AddMessage(*mMessages, messages->GetStringAt(i), message ? message->Buffer() : "");
    }
}

void KZelProductInfo::ReleaseMessages()
{
    FreeMessageList(mMessages);
    // CopyMessages may return without setting a new list, so the old pointer must not remain.
    mMessages = nullptr;
}

int KZelProductInfo::GetLangCount() const { return mMessages ? mMessages->GetCount() : 0; }

KString KZelProductInfo::GetLang(int index) const
{
    return index >= 0 && index < GetLangCount() ? KString(mMessages->GetStringAt(index)) : KString();
}

// An index out of range gives an empty string, the same result as an entry with no message.
KString KZelProductInfo::GetMessageStr(int index) const
{
    const KString* message = index >= 0 && index < GetLangCount() ? MessageOf(*mMessages, index) : nullptr;
    return message ? *message : KString();
}

KZelProductInfoBuilder::KZelProductInfoBuilder(const KZelProductInfoBuilder& other) : mLimits(other.mLimits)
{
    CopyRecords(other);
}

KZelProductInfoBuilder& KZelProductInfoBuilder::operator=(const KZelProductInfoBuilder& other)
{
    // Assigning a builder to itself would otherwise release the very records to be copied.
    if (this != &other) {
        ReleaseRecords();
        CopyRecords(other);
        mLimits = other.mLimits;
    }
    return *this;
}

KZelProductInfoBuilder::~KZelProductInfoBuilder() { ReleaseRecords(); }

void KZelProductInfoBuilder::CopyRecords(const KZelProductInfoBuilder& other)
{
    for (int i = 0; i < other.mRecords.GetCount(); ++i) {
        // Each record is copied in full, messages included. One that cannot be allocated or added
        // is dropped, so the copy may hold fewer records than the source.
        KZelProductInfo* copy = ZelSdkAllocObject<KZelProductInfo>(*other.mRecords[i]);
        if (copy && mRecords.Add(copy) < 0)
            ZelSdkFreeObject(copy);
    }
}

// Ends the life of the records, so pointers obtained earlier from GetRecord or FillArray are
// invalid after this.
void KZelProductInfoBuilder::ReleaseRecords()
{
    for (int i = 0; i < mRecords.GetCount(); ++i)
        ZelSdkFreeObject(mRecords[i]);
    mRecords.Clear();
}

KZelProductInfo* KZelProductInfoBuilder::GetRecord(int index) const
{
    return index >= 0 && index < mRecords.GetCount() ? mRecords[index] : nullptr;
}

// Appends to the records already held. A document that parses but has a root other than "zelinfo"
// adds nothing and still returns true.
bool KZelProductInfoBuilder::ReadDocument(const char* text, const char* language)
{
    if (!text)
        return false;
    xmlNode* root = XmlHelper::getBufferRootNode(text);
    if (!root)
        return false;
    if (!language)
        language = "";
    if (std::strcmp(reinterpret_cast<const char*>(root->name), "zelinfo") == 0) {
        // Lives for the whole document, so values pass from one plugin to the next and even into
        // the next "os". If the first plugin gives build number 7 and the second gives none, the
        // second record also has 7.
        Carried carried;
        for (const xmlNode* os = root->children; os; os = os->next) {
            if (!IsElement(os, "os"))
                continue;
            SetWhenPresent(os, "name", carried.mOS);
            for (const xmlNode* plugin = os->children; plugin; plugin = plugin->next) {
                if (!IsElement(plugin, "zelplugin"))
                    continue;
                KStringList* messages = ZelSdkAllocObject<KStringList>();
                if (!messages)
                    continue;
                SetWhenPresent(plugin, "name", carried.mProduct);
                const bool show = !IsHidden(plugin);
                // Must run before the record is built, because the record is made from the carried
                // values as they stand at that moment.
                ReadPlugin(plugin, language, carried, *messages);
                KZelProductInfo* record = ZelSdkAllocObject<KZelProductInfo>(
                    carried.mProduct.Buffer(), carried.mPackageVersion.Buffer(), carried.mOS.Buffer(),
                    carried.mVersion.Buffer(), carried.mBuildNumber.Buffer(), carried.mURL.Buffer(), messages, show);
                // Ownership decides what is freed: without a record the list is still held here,
                // but once a record exists, freeing it frees the list too.
                if (!record)
                    FreeMessageList(messages);
                else if (mRecords.Add(record) < 0)
                    ZelSdkFreeObject(record);
            }
        }
    }
    XmlHelper::freeXmlDoc(root);
    return true;
}

// Returns false when an argument is absent, the download fails or the text does not parse; an
// empty result is still a success. The records added to "result" stay owned by this builder.
bool KZelProductInfoBuilder::FillArray(const char* url, KArrayTemplate<KZelProductInfo*>& result,
                                       KZelProductInfo* current, CompareFunc sameProduct, CompareFunc compare,
                                       const char* language)
{
    if (!current || !sameProduct || !compare)
        return false;
    char* document = ZELGet_Internet_Source_File(url, mLimits);
    if (!document)
        return false;
    const bool read = ReadDocument(document, language);
    // Released before the outcome is checked, so both paths free the download.
    ZELFree_Internet_Buffer(document);
    if (!read)
        return false;
    for (int i = 0; i < mRecords.GetCount(); ++i) {
        KZelProductInfo* record = mRecords[i];
        // "sameProduct" takes the records themselves, while "compare" takes addresses of pointers,
        // as for sorting an array of pointers. A record is kept when it is the same product, is
        // shown, and the current one orders before it.
        if (sameProduct(current, record) == 0 && record->Show() && compare(&current, &record) < 0)
            result.Add(record);
    }
    // An insertion sort: bounded whatever the comparison answers (one that orders "current"
    // first is not consistent, and qsort may then leave the array).
    KZelProductInfo** items = result.GetArray();
    for (int i = 1; i < result.GetCount(); ++i) {
        // Each item moves left while its neighbour orders after it: 3, 1, 2 becomes 1, 3, 2 and
        // then 1, 2, 3. Equal items are not swapped and keep their order. Entries that were in
        // "result" beforehand are sorted along with the new ones.
        for (int j = i; j > 0 && compare(&items[j - 1], &items[j]) > 0; --j) {
            KZelProductInfo* moved = items[j];
            items[j] = items[j - 1];
            items[j - 1] = moved;
        }
    }
    return true;
}

} // namespace zelsdk_2012_0
