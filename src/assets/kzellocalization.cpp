/*
 * Holds one locale's translations in a map of pooled C strings, and reads and writes such tables
 * as XLIFF. Adding a message copies its texts into the pool, then points the entry at the copies.
 * Loading walks the XML tree with a callback that remembers the last identifier and source and
 * adds a message on reaching a target; saving goes through the table by index. Tables come from
 * Create and are destroyed by hand, as their memory comes from the SDK's allocation functions.
 */
#include "assets/kzellocalization.h"

#include "core/kdir.h"
#include "core/kzelmemoryallocator.h"
#include "core/xmlhelper.h"

#include <libxml/tree.h>

#include <cstring>
#include <iterator>
#include <map>
#include <new>
#include <set>

namespace zelsdk_2012_0 {

namespace {

// Matches by text and not by address; with the default pointer order, a caller's own copy of a key
// would find nothing.
struct ByteLess
{
    bool operator()(const char* left, const char* right) const
    {
        return std::strcmp(left, right) < 0; // strcmp compares as unsigned bytes
    }
};

struct KEntry
{
    const char* mSource; // null when the message has none
    const char* mTarget;
};

bool IsEmpty(const char* text) { return !text || !*text; }

} // namespace

// Every text an entry uses is one pooled copy; copies stay until the table goes, so that
// pointers handed out remain valid however entries are replaced.
struct KZelLocalization::KImpl
{
    KString mLocaleName;
    std::map<const char*, KEntry, ByteLess> mTable;
    std::set<const char*, ByteLess> mPool;

    // The table goes first because its keys point into the pool. The set still holds the freed
    // pointers when it is destroyed, which works because its destruction compares nothing.
    ~KImpl()
    {
        mTable.clear();
        for (const char* text : mPool)
            ZelSdkFree(const_cast<char*>(text));
    }

    const char* Pool(const char* text)
    {
        const auto found = mPool.find(text);
        if (found != mPool.end())
            return *found;
        char* copy = ZelStrDup(text);
        if (copy)
            mPool.insert(copy);
        return copy;
    }
};

// Two allocations can fail: the object's own and, inside the constructor, that of its
// implementation. The second shows as a null mImpl and is undone here, so a caller gets a usable
// table or null.
KZelLocalization* KZelLocalization::Create(const char* localeName)
{
    void* memory = ZelSdkMalloc(sizeof(KZelLocalization));
    if (!memory)
        return nullptr;
    KZelLocalization* localization = new (memory) KZelLocalization(localeName);
    if (localization->mImpl)
        return localization;
    localization->~KZelLocalization();
    ZelSdkFree(memory);
    return nullptr;
}

KZelLocalization::KZelLocalization(const char* localeName) : mImpl(nullptr)
{
    void* memory = ZelSdkMalloc(sizeof(KImpl));
    if (!memory)
        return;
    mImpl = new (memory) KImpl;
    mImpl->mLocaleName = localeName;
}

KZelLocalization::~KZelLocalization()
{
    if (!mImpl)
        return;
    mImpl->~KImpl();
    ZelSdkFree(mImpl);
}

const KString& KZelLocalization::GetLocaleName() const
{
    static const KString sNone;
    return mImpl ? mImpl->mLocaleName : sNone;
}

// Texts are pooled before the table is touched, so running out of memory midway leaves the entries
// as they were. For id "ok", source "Yes" and target "Oui" the key is "ok"; with an empty id it is
// "Yes". An empty target is stored; only a null one is refused.
void KZelLocalization::AddLocalizedMessage(const char* id, const char* source, const char* target)
{
    if (!mImpl || !target)
        return;
    const char* pooledTarget = mImpl->Pool(target);
    const char* pooledId = IsEmpty(id) ? nullptr : mImpl->Pool(id);
    const char* pooledSource = IsEmpty(source) ? nullptr : mImpl->Pool(source);
    if (!pooledTarget || (!IsEmpty(id) && !pooledId) || (!IsEmpty(source) && !pooledSource))
        return;
    const char* key = pooledId ? pooledId : pooledSource;
    if (!key)
        return;
    mImpl->mTable[key] = KEntry{pooledSource, pooledTarget};
}

const char* KZelLocalization::GetLocalizedMessage(const char* id, const char* defaultText) const
{
    if (mImpl && !IsEmpty(id)) {
        const auto found = mImpl->mTable.find(id);
        if (found != mImpl->mTable.end())
            return found->second.mTarget;
    }
    return defaultText ? defaultText : id;
}

bool KZelLocalization::HasLocalizedMessage(const char* id) const
{
    return mImpl && !IsEmpty(id) && mImpl->mTable.count(id) != 0;
}

int KZelLocalization::GetLocalizedCount() const { return mImpl ? static_cast<int>(mImpl->mTable.size()) : 0; }

// Steps through the map from its start, so the cost grows with index. The id output receives the
// key, which for an entry without an identifier is its source text: an entry keyed "Yes" is saved
// with the id "Yes" and loads back under the same key.
bool KZelLocalization::GetLocalizedMessageByIndex(int index, KString* id, KString* source, KString* target) const
{
    if (index < 0 || index >= GetLocalizedCount())
        return false;
    auto entry = mImpl->mTable.begin();
    std::advance(entry, index);
    if (id)
        *id = entry->first;
    if (source)
        *source = entry->second.mSource;
    if (target)
        *target = entry->second.mTarget;
    return true;
}

namespace {

struct KXliffReading
{
    KZelLocalization* mLocalization;
    KString mId;
    KString mSource;
};

bool IsElement(const xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// Looks at the first child alone: an element that begins with inline markup or a CDATA section
// gives null. The pointer belongs to the XML tree and ends with it.
const char* FirstChildText(const xmlNode* node)
{
    const xmlNode* child = node->children;
    if (!child || child->type != XML_TEXT_NODE || !child->content)
        return nullptr;
    return reinterpret_cast<const char*>(child->content);
}

bool ReadXliffNode(xmlNode* node, void* userData)
{
    KXliffReading& reading = *static_cast<KXliffReading*>(userData);
    const KString& locale = reading.mLocalization->GetLocaleName();
    if (IsElement(node, "file")) {
        // The source language must be present and equal "en" except for case, so "en-US" is
        // refused. A missing target language fits whichever locale is being loaded.
        if (!XmlHelper::hasProp(node, "source-language") ||
            XmlHelper::getStringProp(node, "source-language").CompareNoCase("en") != 0)
            return false;
        const KString target = XmlHelper::getStringProp(node, "target-language");
        return target.IsEmpty() || target.CompareNoCase(locale) == 0;
    }
    if (IsElement(node, "trans-unit")) {
        reading.mId = XmlHelper::getStringProp(node, "id");
        return true;
    }
    if (IsElement(node, "source")) {
        const KString language = XmlHelper::getStringProp(node, "xml:lang");
        if (!language.IsEmpty() && language.CompareNoCase("en") != 0)
            reading.mSource.Empty();
        else if (const char* text = FirstChildText(node))
            reading.mSource = text;
        return true;
    }
    if (IsElement(node, "target")) {
        // With neither identifier nor source there is no key to store the translation under.
        if (reading.mId.IsEmpty() && reading.mSource.IsEmpty())
            return true;
        const KString language = XmlHelper::getStringProp(node, "xml:lang");
        const char* text = FirstChildText(node);
        if ((language.IsEmpty() || language.CompareNoCase(locale) == 0) && text)
            reading.mLocalization->AddLocalizedMessage(reading.mId, reading.mSource, text);
        return true;
    }
    return true;
}

} // namespace

bool LoadXLIFF(KZelLocalization* localization, const char* path)
{
    if (!localization || !FileExist(path))
        return false;
    xmlNode* root = XmlHelper::getFileRootNode(path);
    if (!root)
        return false;
    KXliffReading reading{localization, KString(), KString()};
    XmlHelper::recurseRead(root, &ReadXliffNode, &reading);
    // The tree can be freed now because the table keeps pooled copies of its texts.
    XmlHelper::freeXmlDoc(root);
    return true;
}

KZelLocalization* LoadXLIFF(const char* localeName, const char* path)
{
    KZelLocalization* localization = KZelLocalization::Create(localeName);
    if (!localization || LoadXLIFF(localization, path))
        return localization;
    // Mirrors Create: the memory came from ZelSdkMalloc, so the destructor is run by hand and
    // delete must not be used.
    localization->~KZelLocalization();
    ZelSdkFree(localization);
    return nullptr;
}

bool SaveXLIFF(const KZelLocalization* localization, const char* path)
{
    if (IsEmpty(path) || !localization)
        return false;
    EasyXmlWriter writer;
    writer.StartElement("xliff");
    writer.AddAttr("version", "1.2");
    writer.AddAttr("xmlns", "urn:oasis:names:tc:xliff:document:1.2");
    writer.StartElement("file");
    // The reader tests these two languages, so a saved file is accepted again by a table of the
    // same locale.
    writer.AddAttr("source-language", "en");
    writer.AddAttr("target-language", localization->GetLocaleName());
    writer.AddAttr("datatype", "ZEL");
    writer.StartElement("body");
    KString id, source, target;
    for (int i = 0; localization->GetLocalizedMessageByIndex(i, &id, &source, &target); ++i) {
        writer.StartElement("trans-unit");
        if (!id.IsEmpty())
            writer.AddAttr("id", id);
        if (!source.IsEmpty())
            writer.WriteElement("source", source);
        writer.WriteElement("target", target);
        writer.EndElement();
    }
    writer.EndElement();
    writer.EndElement();
    writer.EndElement();
    return writer.IsGood() && writer.Save(path);
}

} // namespace zelsdk_2012_0
