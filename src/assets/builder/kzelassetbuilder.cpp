// The asset builder: its state, options, documents and reports, and the walk of the
// description documents.

#include "assets/builder/kzelassetbuilder.h"

#include "assets/builder/kzelassetbuilderimpl.h"
#include "assets/kzellibrary.h"
#include "assets/kzeluidefinition.h"
#include "assets/kzeluiimporter.h"
#include "assets/kzeluiwidgetdefinition.h"
#include "core/kpath.h"
#include "core/kzelmemoryallocator.h"
#include "core/xmlhelper.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzelcollection.h"
#include "object/kzellogmsg.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzeldocumentinfo.h"

#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

const char* const kNamespaceUri = "http://www.zelam.org/assets";
// Deeper includes than this are a hostile folder, not a library.
constexpr int kMaxIncludeDepth = 256;

/// The format with each "%s" taken by first then second (absent texts read as empty), cut to
/// 4095 bytes. Only "%s" and "%%" are conversions.
std::string Format(const char* format, const char* first, const char* second)
{
    // The arguments are used in order and a third "%s" yields nothing. With first "a.xml" and
    // second null, "%s in %s: 5%%" becomes "a.xml in : 5%". A "%" before any other character is
    // copied as it stands.
    std::string text;
    const char* arguments[2] = {first ? first : "", second ? second : ""};
    int next = 0;
    for (const char* p = format ? format : ""; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            text += next < 2 ? arguments[next++] : "";
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            text += '%';
            ++p;
        } else {
            text += *p;
        }
    }
    if (text.size() > 4095)
        text.resize(4095);
    return text;
}

/// The canonical form of the path, or the cleaned path when it does not exist.
std::string CanonicalPath(const KString& path)
{
    // The error_code overload keeps a missing path from throwing. canonical follows links, so two
    // spellings of one existing file give the same text, which both the folder test and the set of
    // documents already read depend on.
    std::error_code code;
    const std::filesystem::path canonical = std::filesystem::canonical(std::filesystem::path(path.Buffer()), code);
    return code ? std::string(KCleanPath(path.Buffer()).Buffer()) : canonical.string();
}

/// The text of the compound's child, or empty.
const char* ApplicationText(KZelLibrary* library, const char* name, KString& keep)
{
    // Clearing keep first makes a library without document information, or without that property,
    // read as empty instead of returning the text of an earlier call.
    keep = "";
    KZelDocumentInfo* info = library ? library->GetDocumentInfo() : nullptr;
    if (!info)
        return keep.Buffer();
    const KZelProperty property = info->Original.Find(name, true);
    if (property.IsValid())
        property.Get(&keep, eZelTypeString);
    return keep.Buffer();
}

void SetApplicationText(KZelLibrary* library, const char* name, const char* text)
{
    KZelDocumentInfo* info = library ? library->GetDocumentInfo() : nullptr;
    if (!info)
        return;
    const KString value(text ? text : "");
    // Both compounds get the same value, though ApplicationText reads back only Original. A
    // property that is not found is passed over, and the text is then dropped.
    for (KZelProperty* compound : {&info->Original, &info->LastSaved}) {
        KZelProperty property = compound->Find(name, true);
        if (property.IsValid())
            property.Set(&value, eZelTypeString);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// State

KZelAssetBuilder::Impl::Impl(KZelSdkManager& manager) : mManager(&manager)
{
    mErrorState.mManager = &manager;
    // The context carries nothing process-wide: its handlers are set for each read only.
    xmlInitParser();
    mParserContext = xmlNewParserCtxt();
    mLibrary = KZelLibrary::Create(&manager, "BRXTLibrary");
    if (!mLibrary)
        reportError("An error occurred while creating the library document");
}

// The contents must go while mLibrary is still alive, because DestroyContents picks objects by
// comparing their document with it. The documents are freed here; the nodes held in mAssets and
// mPresets are plain pointers and own nothing.
KZelAssetBuilder::Impl::~Impl()
{
    if (mLibrary) {
        DestroyContents();
        mLibrary->Destroy();
    }
    for (xmlDoc* document : mDocuments)
        xmlFreeDoc(document);
    mDocuments.clear();
    if (mParserContext)
        xmlFreeParserCtxt(mParserContext);
}

void KZelAssetBuilder::Impl::DestroyContents()
{
    // Objects of a document stay with the manager when the document goes; what the build made
    // belongs to the library alone. UI widgets are made outside it, below their definitions.
    std::vector<KZelObject*> doomed;
    // The manager's list is read to the end before anything is destroyed, since Destroy changes
    // the list this index runs over. The library itself is left out, as the destructor destroys it
    // afterwards.
    for (int i = 0; i < mManager->GetObjectCount(); ++i) {
        KZelObject* object = mManager->GetObject(i);
        if (object && object != mLibrary && object->GetDocument() == mLibrary)
            doomed.push_back(object);
    }
    std::vector<KZelObject*> widgets;
    std::unordered_set<KZelObject*> seen;
    for (KZelObject* object : doomed) {
        if (!object->Is(KZelUIDefinition::ClassId))
            continue;
        std::vector<KZelObject*> pending{object};
        while (!pending.empty()) {
            KZelObject* owner = pending.back();
            pending.pop_back();
            const int count = owner->GetSrcObjectCount(KZelUIWidgetDefinition::ClassId);
            for (int i = 0; i < count; ++i) {
                KZelObject* widget = owner->GetSrcObject(KZelUIWidgetDefinition::ClassId, i);
                // Only widgets without a document are added, as those of the library are in doomed
                // already. The seen set keeps a widget reachable from two owners, or through a
                // loop, from being queued twice.
                if (widget && widget->GetDocument() == nullptr && seen.insert(widget).second) {
                    widgets.push_back(widget);
                    pending.push_back(widget);
                }
            }
        }
    }
    // The widgets go in front, so they are destroyed before the definitions through which they
    // were found.
    doomed.insert(doomed.begin(), widgets.begin(), widgets.end());
    // Destroying one object may take others: each is looked up again before it goes.
    std::unordered_set<KZelObject*> alive;
    for (KZelObject* object : doomed) {
        // The set is rebuilt for each candidate, which is only compared as a pointer until it is
        // known to be listed. One set for the whole loop would still hold objects that an earlier
        // Destroy took along.
        alive.clear();
        for (int i = 0; i < mManager->GetObjectCount(); ++i)
            alive.insert(mManager->GetObject(i));
        if (alive.count(object))
            object->Destroy();
    }
}

KZelAssetBuilder::KZelAssetBuilder(KZelSdkManager& manager) : mImpl(nullptr)
{
    // The block comes from the SDK allocator and the object is built in place, so the destructor
    // has to pair an explicit destructor call with ZelSdkFree; plain delete would not match. When
    // allocation fails mImpl stays null, and each public method tests for that.
    void* block = ZelSdkMalloc(sizeof(Impl));
    if (block)
        mImpl = new (block) Impl(manager);
}

KZelAssetBuilder::~KZelAssetBuilder()
{
    if (!mImpl)
        return;
    mImpl->~Impl();
    ZelSdkFree(mImpl);
}

// Without an implementation object the setters do nothing and the getters answer false, which for
// warnMissingFiles differs from its starting value of true.
void KZelAssetBuilder::systemLibrary(bool value) { if (mImpl) mImpl->mSystemLibrary = value; }
bool KZelAssetBuilder::systemLibrary() const { return mImpl && mImpl->mSystemLibrary; }
void KZelAssetBuilder::ASCIILibrary(bool value) { if (mImpl) mImpl->mASCIILibrary = value; }
bool KZelAssetBuilder::ASCIILibrary() const { return mImpl && mImpl->mASCIILibrary; }
void KZelAssetBuilder::warnMissingFiles(bool value) { if (mImpl) mImpl->mWarnMissingFiles = value; }
bool KZelAssetBuilder::warnMissingFiles() const { return mImpl && mImpl->mWarnMissingFiles; }
void KZelAssetBuilder::zel6Format(bool value) { if (mImpl) mImpl->mZel6Format = value; }
bool KZelAssetBuilder::zel6Format() const { return mImpl && mImpl->mZel6Format; }

void KZelAssetBuilder::applicationVendor(const char* text)
{
    if (mImpl)
        SetApplicationText(mImpl->mLibrary, "ApplicationVendor", text);
}
// The three application getters share mApplicationText. Reading the name therefore replaces the
// text an earlier applicationVendor call returned, so a caller that needs both must copy the
// first.
const char* KZelAssetBuilder::applicationVendor() const
{
    static const char empty[] = "";
    return mImpl ? ApplicationText(mImpl->mLibrary, "ApplicationVendor", mImpl->mApplicationText) : empty;
}
void KZelAssetBuilder::applicationName(const char* text)
{
    if (mImpl)
        SetApplicationText(mImpl->mLibrary, "ApplicationName", text);
}
const char* KZelAssetBuilder::applicationName() const
{
    static const char empty[] = "";
    return mImpl ? ApplicationText(mImpl->mLibrary, "ApplicationName", mImpl->mApplicationText) : empty;
}
void KZelAssetBuilder::applicationVersion(const char* text)
{
    if (mImpl)
        SetApplicationText(mImpl->mLibrary, "ApplicationVersion", text);
}
const char* KZelAssetBuilder::applicationVersion() const
{
    static const char empty[] = "";
    return mImpl ? ApplicationText(mImpl->mLibrary, "ApplicationVersion", mImpl->mApplicationText) : empty;
}

KZelLibrary* KZelAssetBuilder::GetLibrary() const { return mImpl ? mImpl->mLibrary : nullptr; }

void KZelAssetBuilder::accumulateAsset(xmlNode* element) { if (mImpl) mImpl->accumulateAsset(element); }
void KZelAssetBuilder::accumulatePreset(xmlNode* element) { if (mImpl) mImpl->accumulatePreset(element); }
void KZelAssetBuilder::readUIDescription(xmlNode* element) { if (mImpl) mImpl->readUIDescription(element); }
bool KZelAssetBuilder::loadPlugIns() { return mImpl && mImpl->loadPlugIns(); }
bool KZelAssetBuilder::writeLibrary(const char* path) { return mImpl && mImpl->writeLibrary(path); }

// ---------------------------------------------------------------------------------------
// Reports

void KZelAssetBuilder::Impl::reportError(const char* format, const char* first, const char* second) const
{
    // Reporting does not set mErrorState.mFailed: a caller that must stop the build returns false
    // or null itself.
    KZelLogMsg* message = KZelLogMsg::CreateErrorLogMsg("Error: {msg}");
    if (!message)
        return;
    message->Add("msg", Format(format, first, second).c_str());
    mManager->GetMessageEmitter().LogMessage(message);
}

void KZelAssetBuilder::Impl::ReportParserError(void* data, const xmlError* error)
{
    ErrorState* state = static_cast<ErrorState*>(data);
    if (!state || !error)
        return;
    // Warnings are logged without failing the build, and levels other than these are dropped.
    // mFailed is set before the manager is tested, so a failure is recorded even with nowhere to
    // log it. No code here clears it, so one bad document makes later openDocument calls return
    // null.
    if (error->level == XML_ERR_ERROR || error->level == XML_ERR_FATAL)
        state->mFailed = true;
    else if (error->level != XML_ERR_WARNING)
        return;
    if (!state->mManager)
        return;
    std::string text = error->message ? error->message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    // A message without a file is the parser's generic one.
    KZelLogMsg* message = error->file ? KZelLogMsg::CreateErrorLogMsg("ASSETBUILDER: file \"{filename}\", line {line}: {msg}")
                                      : KZelLogMsg::CreateErrorLogMsg("ASSETBUILDER: {msg}");
    if (!message)
        return;
    if (error->file)
        message->Add("filename", error->file).Add("line", error->line);
    message->Add("msg", text.c_str());
    state->mManager->GetMessageEmitter().LogMessage(message);
}

// ---------------------------------------------------------------------------------------
// Documents

KString KZelAssetBuilder::Impl::InFolder(const char* file) const
{
    return MakeFullPath(mFolder.Buffer(), file ? file : "");
}

bool KZelAssetBuilder::Impl::InLibraryFolder(const KString& path) const
{
    // Before createMaterials there is no folder to keep to: documents are then the caller's.
    if (mBasePath.IsEmpty())
        return true;
    std::error_code code;
    const std::filesystem::path base = std::filesystem::canonical(std::filesystem::path(mBasePath.Buffer()), code);
    if (code)
        return false;
    std::string inside = base.string();
    // The closing slash makes the prefix test work on whole folder names. With base "/a/lib" the
    // prefix is "/a/lib/", so "/a/lib/x.xml" passes while "/a/library/x.xml" fails at the seventh
    // character.
    if (inside.empty() || inside.back() != '/')
        inside += '/';
    return CanonicalPath(path).compare(0, inside.size(), inside) == 0;
}

xmlNode* KZelAssetBuilder::Impl::openDocument(const char* file)
{
    if (mErrorState.mFailed || !file)
        return nullptr;
    // The folder is kept to be stamped on the root below. ResolveFileList reads it back from
    // zel:dir during creation, when mFolder no longer points at this document.
    const KString folder = mFolder;
    const KString path = InFolder(file);
    if (!InLibraryFolder(path)) {
        reportError("File %s is outside the library folder %s: it is not read", path.Buffer(), mBasePath.Buffer());
        return nullptr;
    }
    KString reason;
    xmlNode* root = nullptr;
    if (mParserContext) {
        // The DTD may come only from the folder of the document that names it.
        root = XmlHelper::getValidatedFileRootNode(path.Buffer(), KZelExtractDirectory(path.Buffer()).Buffer(),
                                                   mParserContext, &Impl::ReportParserError, &mErrorState, &reason);
    }
    // A root may come back even though the handler recorded a failure. That document is not yet in
    // mDocuments, so it has to be freed here.
    if (!root || mErrorState.mFailed) {
        if (root)
            XmlHelper::freeXmlDoc(root);
        // Messages the Part printed go to the log.
        reportError("Current directory %s", folder.Buffer());
        return nullptr;
    }
    XmlHelper::setStringProp(root, "xmlns:zel", kNamespaceUri);
    XmlHelper::setStringProp(root, "zel:dir", folder.Buffer());
    XmlHelper::setStringProp(root, "zel:file", file);
    xmlDoc* document = root->doc;
    if (!document) {
        reportError("No root document found in %s", file);
        return nullptr;
    }
    // From here the builder owns the document. It must outlive the creation steps, because pending
    // assets and presets are held as nodes inside it.
    mDocuments.insert(document);
    return root;
}

void KZelAssetBuilder::Impl::closeDocument(xmlDoc* document)
{
    // Only the pointer is compared, so a document already closed, or one this builder did not
    // open, is ignored. Erasing it from the set keeps the destructor from freeing it again.
    const auto found = mDocuments.find(document);
    if (found == mDocuments.end())
        return;
    mDocuments.erase(found);
    xmlFreeDoc(document);
}

// The stages run in a fixed order: set the base folder, read the description and its includes,
// check references, create assets, create presets. Creation waits for all reading because an asset
// may refer to one described in a later include. The first failing stage ends the call, and what
// was created before it stays in the library.
bool KZelAssetBuilder::createMaterials(const char* path, const char* file)
{
    if (!mImpl || !mImpl->mLibrary || !path || !file)
        return false;
    Impl& impl = *mImpl;
    const KString folder = KFullPath(path);
    if (folder.IsEmpty())
        return false;
    // This has to be set before any reading: InLibraryFolder lets everything through while
    // mBasePath is empty.
    impl.mBasePath = folder + "/";
    if (KZelDocumentInfo* info = impl.mLibrary->GetDocumentInfo()) {
        const KString url = MakeFullPath(KCleanPath(path).Buffer(), "assetDesc.aml");
        for (const char* name : {"SrcDocumentUrl", "DocumentUrl"}) {
            KZelProperty property = info->FindProperty(name, true);
            if (property.IsValid())
                property.Set(&url, eZelTypeString);
        }
    }
    if (!impl.internal_createMaterials(folder, file))
        return false;
    if (impl.hasMissingReferences())
        return false;
    return impl.createAssets() && impl.createPresets();
}

bool KZelAssetBuilder::Impl::internal_createMaterials(const KString& folder, const char* file)
{
    // Each branch runs on to the end so that mFolder is put back. An early return would leave the
    // including document resolving its remaining paths against the wrong folder.
    const KString kept = mFolder;
    mFolder = KCleanPath(folder.Buffer());
    const std::string canonical = CanonicalPath(InFolder(file));
    bool result = false;
    if (!InLibraryFolder(InFolder(file))) {
        reportError("File %s is outside the library folder %s: it is not read", InFolder(file).Buffer(),
                    mBasePath.Buffer());
    } else if (mIncludeDepth >= kMaxIncludeDepth) {
        reportError("Includes nested deeper than 256 documents: %s is not read", InFolder(file).Buffer());
    } else if (!mDescriptions.insert(canonical).second) {
        // An include cycle, or a document included twice: its assets are already pending.
        reportError("File %s is already read; it is not read again", InFolder(file).Buffer());
        // Meeting a known document is not a failure in itself. If A includes B and B includes A, A
        // is already in the set because it is inserted before it is opened, so the inner call ends
        // here and reading goes on.
        result = !mErrorState.mFailed;
    } else if (xmlNode* root = openDocument(file)) {
        ++mIncludeDepth;
        XmlHelper::recurseRead(root, &Impl::readMaterialDescCB, this);
        --mIncludeDepth;
        result = !mErrorState.mFailed;
    }
    mFolder = kept;
    return result;
}

// The walk gets false for a tag dealt with completely here and true for any other node, text and
// comments among them.
bool KZelAssetBuilder::Impl::readMaterialDescCB(xmlNode* node, void* data)
{
    Impl& impl = *static_cast<Impl*>(data);
    if (!node || node->type != XML_ELEMENT_NODE)
        return true;
    if (XmlHelper::isTag(node, "asset")) {
        impl.accumulateAsset(node);
        return false;
    }
    if (XmlHelper::isTag(node, "preset")) {
        impl.accumulatePreset(node);
        return false;
    }
    if (XmlHelper::isTag(node, "path")) {
        impl.readPathDesc(node, nullptr);
        return false;
    }
    if (XmlHelper::isTag(node, "include")) {
        const KString value = XmlHelper::getStringProp(node, "val");
        // The last slash splits folder from file: "sub/mats/desc.xml" has it at index 8 and gives
        // "sub/mats" and "desc.xml". Without a slash the folder is ".", the one of the including
        // document.
        const int slash = value.ReverseFind('/');
        const KString folder = slash < 0 ? KString(".") : value.Left(static_cast<size_t>(slash));
        const KString file = slash < 0 ? value : value.Mid(static_cast<size_t>(slash) + 1);
        // The new folder is worked out from mFolder before the call changes it. The result is not
        // used: a parser error in the included document still reaches the including one through
        // mErrorState, while an include refused for its place or depth is only reported.
        impl.internal_createMaterials(MakeFullPath(impl.mFolder.Buffer(), folder.Buffer()), file.Buffer());
        return false;
    }
    if (XmlHelper::isTag(node, "uidescriptions")) {
        impl.readUIDescription(node);
        return false;
    }
    return true;
}

KZelCollection* KZelAssetBuilder::Impl::RootCollection()
{
    KZelObject* found = mLibrary->GetRootProperty().FindSrcObject(KZelCollection::ClassId, "ROOT");
    if (KZelCollection* root = KZelCheckedCast<KZelCollection>(found))
        return root;
    return KZelCollection::Create(mLibrary, "ROOT");
}

void KZelAssetBuilder::Impl::readPathDesc(xmlNode* element, KZelCollection* parent)
{
    // An element without a name ends its branch: the paths nested in it are not read either.
    if (!mLibrary || !XmlHelper::hasProp(element, "name"))
        return;
    const KString name = XmlHelper::getStringProp(element, "name");
    if (!parent)
        parent = RootCollection();
    if (!parent)
        return;
    // A collection of the same name under this parent is reused. If one document describes wood
    // below tools and another describes metal below tools, both end up in a single tools
    // collection.
    KZelCollection* collection =
        KZelCheckedCast<KZelCollection>(parent->GetRootProperty().FindSrcObject(KZelCollection::ClassId, name.Buffer()));
    if (!collection) {
        collection = KZelCollection::Create(mLibrary, name.Buffer());
        if (!collection)
            return;
        parent->AddMember(collection);
    }
    for (xmlNode* child = element->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE && XmlHelper::isTag(child, "path"))
            readPathDesc(child, collection);
}

void KZelAssetBuilder::Impl::readUIDescription(xmlNode* element)
{
    if (!element || !mLibrary)
        return;
    for (xmlNode* child = element->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE || !XmlHelper::isTag(child, "uidescription"))
            continue;
        KZelUIImporter* importer = KZelUIImporter::Create(mManager, "UIImporter");
        if (!importer)
            continue;
        const KString path = InFolder(XmlHelper::getStringProp(child, "val").Buffer());
        KZelUIDefinition* definition = nullptr;
        if (InLibraryFolder(path))
            definition = importer->ImportUIDefinitionFromXML(path.Buffer(), mLibrary);
        else
            reportError("File %s is outside the library folder %s: it is not read", path.Buffer(), mBasePath.Buffer());
        // A definition that could not be imported is skipped and the next entry is tried. One that
        // was made belongs to mLibrary and is connected to its root, so it remains after its
        // importer is destroyed.
        if (definition) {
            definition->SetName(XmlHelper::getStringProp(child, "name", "UNKNOWN").Buffer());
            mLibrary->GetRootProperty().ConnectSrcObject(definition);
        }
        importer->Destroy();
    }
}

} // namespace zelsdk_2012_0
