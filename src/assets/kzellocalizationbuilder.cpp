/*
 * Collects the translatable texts of an object graph into one "en" table that can be written as
 * XLIFF. Each build pushes a starting property on a stack, and Walk empties it, recording an
 * object entered through its root property and pushing the object it references and its sources.
 * The processed sets and the table live as long as the builder, so successive builds add to one
 * result without visiting an object twice. A separate small method translates single texts through
 * the SDK manager.
 */
#include "assets/kzellocalizationbuilder.h"

#include "assets/kzellocalization.h"
#include "assets/kzeluiobject.h"
#include "core/kzelmemoryallocator.h"
#include "manager/kzelplugin.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzelobject.h"
#include "scene/kzeldocument.h"

#include <cstring>
#include <deque>
#include <functional>
#include <new>
#include <set>
#include <tuple>

namespace zelsdk_2012_0 {

namespace {

// The asset builder marks the objects that reference values create: their names are not
// texts for translators.
constexpr unsigned int kReferenceValueFlag = 0x10000000;

// Two properties are the same when both object and full name agree. Plain < on pointers to
// unrelated objects has no guaranteed order, which a set needs, hence std::less.
struct KPropertyOrder
{
    bool operator()(const KZelProperty& a, const KZelProperty& b) const
    {
        const KZelObject* left = a.GetZelObject();
        const KZelObject* right = b.GetZelObject();
        if (left != right)
            return std::less<const KZelObject*>()(left, right);
        return std::strcmp(a.GetHierarchicalName().Buffer(), b.GetHierarchicalName().Buffer()) < 0;
    }
};

// The value of the object's property of exactly that name as text; false when it has none.
bool TextOf(const KZelObject& object, const char* name, KString& text)
{
    const KZelProperty property = object.FindProperty(name, true);
    if (!property.IsValid())
        return false;
    // An empty value still answers true, which lets RecordObjectTexts tell an empty "LocalizedUID"
    // from a missing one.
    text.Empty();
    property.Get(&text, eZelTypeString);
    return true;
}

} // namespace

struct KZelLocalizationBuilder::KImpl
{
    // The table is null when memory runs out, so the methods that write to it test it first.
    explicit KImpl(KZelSdkManager& manager) : mManager(&manager), mTable(KZelLocalization::Create("en")) {}
    ~KImpl()
    {
        if (mTable) {
            mTable->~KZelLocalization();
            ZelSdkFree(mTable);
        }
    }
    KImpl(const KImpl&) = delete;
    KImpl& operator=(const KImpl&) = delete;

    void Walk();
    void RecordTexts(const KZelObject& object);
    void RecordUITexts(const KZelObject& object);
    void RecordObjectTexts(const KZelObject& object);
    void RecordLocalizedMessage(const KString& text, KString identifier, const char* suffix);
    bool IsProcessed(const KZelObject* object) const { return mProcessedObjects.count(object) != 0; }

    KZelSdkManager* mManager;
    std::set<KZelProperty, KPropertyOrder> mProcessedProperties;
    std::deque<KZelProperty> mStack;
    std::set<const KZelObject*> mProcessedObjects;
    KZelLocalization* mTable;
};

// Goes depth first on its own stack, so a deep graph does not deepen the call stack. An object can
// be pushed twice before its turn; the insert after the pop lets only the first through, which
// also ends cycles.
void KZelLocalizationBuilder::KImpl::Walk()
{
    while (!mStack.empty()) {
        const KZelProperty property = mStack.back();
        mStack.pop_back();
        KZelObject* object = property.GetZelObject();
        if (!object || !mProcessedObjects.insert(object).second)
            continue;
        const bool isRoot = property.IsRoot();
        if (isRoot) {
            RecordTexts(*object);
            const KZelObject* referenced = object->GetReferenceTo();
            if (referenced && !IsProcessed(referenced))
                mStack.push_back(referenced->GetRootProperty());
        }
        if (!mProcessedProperties.insert(property).second)
            continue;
        // A document does not lead to the objects it shares with others.
        const bool fromDocument = isRoot && object->Is(KZelDocument::ClassId);
        const KZelProperty& root = object->GetRootProperty();
        const int count = root.GetSrcObjectCount(KZelObject::ClassId);
        for (int i = 0; i < count; ++i) {
            KZelObject* source = root.GetSrcObject(KZelObject::ClassId, i);
            if (!source)
                continue;
            if (!source->ContentIsLoaded())
                source->ContentLoad();
            // A texture connected to the document and to a material has two destination objects
            // and is passed over here; the walk can still come to it by another way. One connected
            // to the document alone, with no destination property, is pushed.
            if (fromDocument && (source->GetDstObjectCount() > 1 || source->GetDstPropertyCount() > 0))
                continue;
            if (!IsProcessed(source))
                mStack.push_back(source->GetRootProperty());
        }
    }
}

void KZelLocalizationBuilder::KImpl::RecordTexts(const KZelObject& object)
{
    if (object.Is(KZelUIObject::ClassId))
        RecordUITexts(object);
    else
        RecordObjectTexts(object);
}

// Suffixes keep the texts of one element apart: with id "open" the label is keyed "open" and the
// tooltip "open:tooltip". Without an id, each text is its own key.
void KZelLocalizationBuilder::KImpl::RecordUITexts(const KZelObject& object)
{
    KString id;
    TextOf(object, "id", id);
    static const char* const kTexts[][2] = {{"label", nullptr},          {"caption", ":caption"},
                                            {"tooltip", ":tooltip"},     {"minlabel", ":minlabel"},
                                            {"maxlabel", ":maxlabel"},   {"keyword", ":keyword"}};
    for (const auto& entry : kTexts) {
        KString text;
        if (TextOf(object, entry[0], text))
            RecordLocalizedMessage(text, id, entry[1]);
    }
}

void KZelLocalizationBuilder::KImpl::RecordObjectTexts(const KZelObject& object)
{
    if (!mTable)
        return;
    // The flag silences the name alone; keywords, description and category are recorded either
    // way.
    if (!object.GetObjectFlags(static_cast<KZelObject::EObjectFlag>(kReferenceValueFlag))) {
        const KString name(object.GetName());
        KString uid;
        // The uid becomes the translation: name "Wood" with uid "mat.wood" stores "mat.wood" under
        // "Wood". A later "Wood" without the property reads that back and stores it again, so the
        // uid survives. A property that exists but is empty records nothing for the name.
        if (TextOf(object, "LocalizedUID", uid)) {
            if (!uid.IsEmpty())
                mTable->AddLocalizedMessage(name.Buffer(), name.Buffer(), uid.Buffer());
        } else if (!name.IsEmpty()) {
            const KString translation(mTable->GetLocalizedMessage(name.Buffer(), name.Buffer()));
            mTable->AddLocalizedMessage(nullptr, name.Buffer(), translation.Buffer());
        }
    }
    KString keywords;
    if (TextOf(object, "keyword", keywords)) {
        const int count = keywords.GetTokenCount(":");
        // A value such as "metal::shiny" gives two messages, "metal" and "shiny"; the empty token
        // between them is passed over.
        for (int i = 0; i < count; ++i) {
            const KString keyword = keywords.GetToken(i, ":");
            if (!keyword.IsEmpty())
                RecordLocalizedMessage(keyword, KString(), nullptr);
        }
    }
    for (const char* name : {"description", "category"}) {
        KString text;
        if (TextOf(object, name, text))
            RecordLocalizedMessage(text, KString(), nullptr);
    }
}

void KZelLocalizationBuilder::KImpl::RecordLocalizedMessage(const KString& text, KString identifier,
                                                            const char* suffix)
{
    if (!mTable)
        return;
    // An empty identifier gets no suffix, or ":caption" alone would become a key shared by
    // unrelated elements.
    if (!identifier.IsEmpty() && suffix)
        identifier += suffix;
    KString translation = text;
    // The first translation recorded for a key stays.
    if (!identifier.IsEmpty() && mTable->HasLocalizedMessage(identifier.Buffer()))
        translation = mTable->GetLocalizedMessage(identifier.Buffer(), nullptr);
    else if (!text.IsEmpty() && mTable->HasLocalizedMessage(text.Buffer()))
        translation = mTable->GetLocalizedMessage(text.Buffer(), nullptr);
    if (!identifier.IsEmpty() || !text.IsEmpty())
        mTable->AddLocalizedMessage(identifier.Buffer(), text.Buffer(), translation.Buffer());
}

KZelLocalizationBuilder::KZelLocalizationBuilder(KZelSdkManager& manager) : mImpl(nullptr)
{
    void* block = ZelSdkMalloc(sizeof(KImpl));
    if (block)
        mImpl = new (block) KImpl(manager);
}

KZelLocalizationBuilder::~KZelLocalizationBuilder()
{
    if (mImpl) {
        mImpl->~KImpl();
        ZelSdkFree(mImpl);
    }
}

bool KZelLocalizationBuilder::buildLocalization(const KZelProperty& property)
{
    if (mImpl && property.IsValid()) {
        mImpl->mStack.push_back(property);
        mImpl->Walk();
    }
    return true;
}

bool KZelLocalizationBuilder::buildLocalization(const KZelObject& object)
{
    if (!mImpl)
        return true;
    mImpl->mStack.push_back(object.GetRootProperty());
    mImpl->Walk();
    // Walk passes over the shared sources of a document, so the direct sources are gone through
    // again here: for the object the caller named, shared ones count too. Each is checked just
    // before its own walk, since an earlier walk may have reached it.
    const KZelProperty& root = object.GetRootProperty();
    const int count = root.GetSrcObjectCount(KZelObject::ClassId);
    for (int i = 0; i < count; ++i) {
        const KZelObject* source = root.GetSrcObject(KZelObject::ClassId, i);
        if (!source || mImpl->IsProcessed(source))
            continue;
        mImpl->mStack.push_back(source->GetRootProperty());
        mImpl->Walk();
    }
    return true;
}

bool KZelLocalizationBuilder::buildLocalization(const KZelPlugin& plugin)
{
    const KZelObject* settings = plugin.GetPluginSettings();
    if (mImpl && settings) {
        mImpl->mStack.push_back(settings->GetRootProperty());
        mImpl->Walk();
    }
    return true;
}

bool KZelLocalizationBuilder::writeLocalization(const char* path)
{
    return mImpl && SaveXLIFF(mImpl->mTable, path);
}

// The table is freed with the builder, so the pointer must not outlive it.
const KZelLocalization* KZelLocalizationBuilder::GetLocalization() const { return mImpl ? mImpl->mTable : nullptr; }

KString KZelLocalizer::Translate(const KString& text) const
{
    const char* translated = mManager->Localize(text.Buffer(), nullptr);
    // The text itself is the fallback when the manager gives null, so an untranslated text comes
    // back unchanged.
    return KString(translated ? translated : text.Buffer());
}

} // namespace zelsdk_2012_0
