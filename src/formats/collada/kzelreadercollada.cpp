// The Collada reader: opening, the read pass, the library index, the root asset, the version
// check and the extension techniques of visual scenes and nodes.

#include "formats/collada/kzelreadercollada.h"

#include "core/kfile.h"
#include "core/ktime.h"
#include "core/kzelmemoryallocator.h"
#include "core/xmlhelper.h"
#include "formats/collada/zelcolladaanimation.h"
#include "formats/collada/zelcolladaelement.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzelsurfacematerial.h"
#include "scene/kzelaxissystem.h"
#include "scene/kzelcamera.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzellight.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"
#include "scene/kzelsystemunit.h"
#include "scene/kzeltakeinfo.h"

#include <libxml/parser.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace zelsdk_2012_0 {

using namespace ZEL_COLLADA;

namespace {

const char kParseError[] = "Unable to parse xml/dae file\n";

// The libraries, in the order they are indexed.
const KZelReaderCollada::LibraryEntry kLibraries[] = {
    {"library_effects", "effect"},       {"library_materials", "material"},   {"library_images", "image"},
    {"library_geometries", "geometry"},  {"library_controllers", "controller"}, {"library_lights", "light"},
    {"library_cameras", "camera"},       {"library_nodes", "node"},           {"library_animations", "animation"},
};

// The file as the parser reads it: it asks for about 4 KB at a time, and a read of the file
// for each would cost more than the parse of what it brings.
struct ParserFeed
{
    KZelFile& mFile;
    std::vector<char> mBytes;
    // The bytes from mNext up to mEnd are read from the file but not yet given to the parser; when
    // the two are equal the buffer is used up.
    size_t mNext = 0, mEnd = 0;
};

// The next bytes of the file for the parser; -1 on a read error.
long long ReadBlock(void* feed, char* block, size_t size)
{
    ParserFeed& in = *static_cast<ParserFeed*>(feed);
    // The buffer is refilled only once it is empty, so a call may give less than was asked: with
    // 100 bytes left and 4000 wanted, the parser gets 100 and the next call reads the file again.
    if (in.mNext == in.mEnd) {
        const uint64_t read = in.mFile.Read(in.mBytes.data(), in.mBytes.size());
        // To the parser 0 means the end of the input, so a failed read must answer -1, or a file
        // cut short by an error would look complete.
        if (read == 0)
            return in.mFile.GetError() == 0 ? 0 : -1;
        in.mNext = 0;
        // Capped at the buffer's size, so that the copy below cannot run past it whatever count
        // Read reports.
        in.mEnd = static_cast<size_t>(std::min<uint64_t>(read, in.mBytes.size()));
    }
    const size_t given = std::min(size, in.mEnd - in.mNext);
    std::memcpy(block, in.mBytes.data() + in.mNext, given);
    in.mNext += given;
    return static_cast<long long>(given);
}

// The text of an element child as a whole, or its first word, or its number.
KString WholeText(xmlNode* element)
{
    xmlChar* content = JoinedContent(element);
    KString text(content ? reinterpret_cast<const char*>(content) : "");
    xmlFree(content);
    return text;
}

KString FirstWord(xmlNode* element)
{
    KString word;
    GetContent(element, &word);
    return word;
}

double Number(xmlNode* element)
{
    double value = 0.0;
    GetContent(element, &value);
    return value;
}

KString Quoted(const KString& text) { return KString("\"") + text + "\""; }

KString Tag(xmlNode* element)
{
    KString tag;
    return GetElementName(element, tag);
}

} // namespace

// The file object is allocated here and may be null when memory runs out; FileOpen and IsFileOpen
// test for that, and the other methods reach it after IsFileOpen.
KZelReaderCollada::KZelReaderCollada(KZelSdkManager& manager, int id)
    : KZelReader(manager, id), mFile(ZelSdkAllocObject<KZelFile>()), mXmlDocument(nullptr),
      mDefaultAnimLayer(nullptr), mScene(nullptr), mGlobalSettings(nullptr), mDocumentInfo(nullptr),
      mRootElement(nullptr), mNodesMade(0), mInstancedNodesMade(0), mMaxInstancedNodes(kDefaultMaxInstancedNodes),
      mNodeDepth(0), mNodeLimitReported(false), mInstanceDepth(0), mMaxAnimationKeys(kDefaultMaxAnimationKeys),
      mMaxBindPoseEntries(kDefaultMaxBindPoseEntries), mAnimationKeysMade(0), mPoseEntriesMade(0),
      mAnimationLimitReported(false), mPoseLimitReported(false)
{
}

KZelReaderCollada::~KZelReaderCollada()
{
    if (IsFileOpen())
        FileClose();
    for (int i = 0; i < mTakeInfo.GetCount(); ++i)
        ZelSdkFreeObject(mTakeInfo.GetAt(i));
    mTakeInfo.Clear();
    XmlHelper::freeXmlDoc(mXmlDocument);
    DestroyAssetObjects();
    ZelSdkFreeObject(mFile);
}

void KZelReaderCollada::DestroyAssetObjects()
{
    // These objects were made through the manager by Create and go through their own Destroy,
    // unlike mFile and the takes, which are freed with ZelSdkFreeObject.
    if (mGlobalSettings)
        mGlobalSettings->Destroy();
    // Null once ReadCollada has given it to the scene, which keeps this from destroying an object
    // the scene owns.
    if (mDocumentInfo)
        mDocumentInfo->Destroy();
    mGlobalSettings = nullptr;
    mDocumentInfo = nullptr;
}

// Prepares what a caller may ask for before Read: the axis system and unit, and the takes. A
// document refused after the file was opened leaves mXmlDocument null, so a Read that follows
// answers eFileNotOpened.
bool KZelReaderCollada::FileOpen(char* path)
{
    if (IsFileOpen())
        FileClose();
    if (!mFile || !path || !mFile->Open(path, "rt")) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    mFileName = path;
    // mRootElement points into this tree, so the two are dropped together before the new parse.
    XmlHelper::freeXmlDoc(mXmlDocument);
    mXmlDocument = nullptr;
    mRootElement = nullptr;

    // The parser reads the file a block at a time: a whole copy beside the tree would only
    // raise the peak of memory.
    ParserFeed feed{*mFile, std::vector<char>(size_t(1) << 18)};
    // Comments say nothing to the reader, and CDATA is text to it: left out of the tree, they
    // leave each element's text one node, which an array broken by thousands of comments would
    // otherwise cost a node per piece and a join.
    xmlParserCtxt* parser = xmlNewParserCtxt();
    if (parser && parser->sax)
        parser->sax->comment = nullptr;
    xmlNode* root = parser ? XmlHelper::getReadRootNode(ReadBlock, &feed, path, XML_PARSE_NOCDATA, parser) : nullptr;
    // Freeing the context does not free the document parsed with it, so root stays valid; a null
    // context is accepted too.
    xmlFreeParserCtxt(parser);
    // Entities are never expanded: a document that declares any could only be read wrongly,
    // and one that expands to billions of bytes is an attack.
    if (root && XmlHelper::declaresEntities(root->doc)) {
        XmlHelper::freeXmlDoc(root);
        root = nullptr;
    }
    if (!root) {
        RefuseDocument();
        return false;
    }
    mXmlDocument = root->doc;
    mRootElement = root;

    DestroyAssetObjects();
    if (xmlNode* asset = FindChildElement(mRootElement, "asset")) {
        // ReadAsset writes to both objects, so if one cannot be made the other is dropped as well.
        // The file then counts as having no asset, and GetAxisInfo answers false.
        mGlobalSettings = KZelGlobalSettings::Create(mManager, "");
        mDocumentInfo = KZelDocumentInfo::Create(mManager, "");
        if (mGlobalSettings && mDocumentInfo)
            ReadAsset(asset, mGlobalSettings, mDocumentInfo);
        else
            DestroyAssetObjects();
    }

    xmlNode* clips = FindChildElement(mRootElement, "library_animation_clips");
    for (xmlNode* clip = FindChildElement(clips, "animation_clip"); clip;
         clip = FindChildElement(clips, "animation_clip", clip)) {
        ClipRecord record;
        // Named before the record joins mClips, so a made-up name is compared with the records of
        // earlier clips; clips further on are covered by the search through the document.
        record.mName = ClipName(clip);
        for (xmlNode* instance = FindChildElement(clip, "instance_animation"); instance;
             instance = FindChildElement(clip, "instance_animation", instance))
            record.mAnimations.insert(GetURLId(instance));
        // The take and the clip record are added together and share one name, which is how a take
        // is matched to its clip. A clip whose take cannot be allocated gets neither.
        KZelTakeInfo* take = ZelSdkAllocObject<KZelTakeInfo>();
        if (!take)
            continue;
        take->mName = record.mName;
        mTakeInfo.Add(take);
        mClips.push_back(std::move(record));
    }
    return true;
}

KString KZelReaderCollada::ClipName(xmlNode* clip) const
{
    KString name = GetAttributeText(clip, "id");
    if (name.IsEmpty())
        name = DecodeName(GetAttributeText(clip, "name"));
    if (!name.IsEmpty())
        return name;
    // A clip with neither still needs a take of its own, apart from every other clip's.
    auto taken = [this](const KString& candidate) {
        for (const ClipRecord& other : mClips)
            if (other.mName == candidate)
                return true;
        return false;
    };
    // Numbering starts one past the clips recorded so far. With two recorded, the first try is
    // "Clip 3"; if another clip has that as its id or name, "Clip 4" comes next. The siblings are
    // searched as well because a later clip may bring the name with it. The document holds a
    // finite number of names, so a free number is found.
    for (int number = static_cast<int>(mClips.size()) + 1;; ++number) {
        const KString candidate = KString("Clip ") + KString(number);
        if (!taken(candidate) && !FindChildElementByAttribute(clip->parent, "id", candidate.Buffer(), nullptr) &&
            !FindChildElementByAttribute(clip->parent, "name", candidate.Buffer(), nullptr))
            return candidate;
    }
}

void KZelReaderCollada::RefuseDocument()
{
    mError.SetLastError(eFileCorrupted, kParseError);
    AddNotificationError(kParseError);
}

bool KZelReaderCollada::FileClose()
{
    if (!IsFileOpen()) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    // Closing leaves the parsed tree alone: Read works from mXmlDocument and does not need the
    // file to be open.
    const bool closed = mFile->Close();
    mFileName.Empty();
    return closed;
}

bool KZelReaderCollada::IsFileOpen() { return mFile && mFile->IsOpened(); }

bool KZelReaderCollada::GetReadOptions(bool) { return true; }

bool KZelReaderCollada::Read(KZelDocument* document)
{
    if (!document) {
        mError.SetLastErrorID(eStreamOptionsNotSet);
        return false;
    }
    // This test is what makes the static_cast to KZelScene below valid.
    if (!document->Is(KZelScene::ClassId)) {
        mError.SetLastErrorID(eInvalidDocumentHandle);
        return false;
    }
    if (!mXmlDocument) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    const bool read = ReadCollada(static_cast<KZelScene*>(document), mRootElement);
    if (!read)
        RefuseDocument();
    // The tree goes whether the read succeeded or not, so another Read needs another FileOpen.
    // Element pointers still held in the indexes are stale from here on; ClearPass empties those
    // at the start of the next pass.
    XmlHelper::freeXmlDoc(mXmlDocument);
    mXmlDocument = nullptr;
    mRootElement = nullptr;
    return read;
}

bool KZelReaderCollada::GetAxisInfo(KZelAxisSystem* axisSystem, KZelSystemUnit* systemUnit)
{
    // FileOpen fills the settings, so the answer is available before Read and remains after it.
    // Either output may be null when the caller wants just the other.
    if (!mGlobalSettings)
        return false;
    if (axisSystem)
        *axisSystem = mGlobalSettings->GetAxisSystem();
    if (systemUnit)
        *systemUnit = mGlobalSettings->GetSystemUnit();
    return true;
}

// The array and the takes in it stay the reader's property and are freed by its destructor, so
// callers must not free them or use them after the reader is gone.
KArrayTemplate<KZelTakeInfo*>* KZelReaderCollada::GetTakeInfo() { return &mTakeInfo; }

void KZelReaderCollada::AddNotificationError(const KString& text) { ZEL_COLLADA::AddNotificationError(mManager, text); }

void KZelReaderCollada::AddNotificationWarning(const KString& text)
{
    ZEL_COLLADA::AddNotificationWarning(mManager, text);
}

void KZelReaderCollada::ClearPass()
{
    mElementIndex.clear();
    mChannelIndex.clear();
    mSourceIndex.clear();
    mPendingSkins.clear();
    mNodesById.clear();
    mNodesBySid.clear();
    mNodeTargets.clear();
    mNodesInProgress.clear();
    mInstanceDepth = 0;
    mFailedGeometries.clear();
    mControllersInProgress.clear();
    mAnimations.clear();
    // The counts and the flags that hold back repeated errors start over, while the mMax limits
    // stay, since they are the caller's settings and not results of a pass.
    mAnimationKeysMade = 0;
    mPoseEntriesMade = 0;
    mAnimationLimitReported = false;
    mPoseLimitReported = false;
    mParamScopes = ParamScopeStack();
    mDefaultAnimLayer = nullptr;
    // The clips themselves come from FileOpen and must survive into the read. Just their layers
    // are forgotten, because those were made for the scene of an earlier pass.
    for (ClipRecord& clip : mClips)
        clip.mLayer = nullptr;
    mNodesMade = 0;
    mInstancedNodesMade = 0;
    mNodeDepth = 0;
    mNodeLimitReported = false;
}

bool KZelReaderCollada::ReadCollada(KZelScene* scene, xmlNode* root)
{
    ClearPass();
    mScene = scene;
    // Has to come before the first change to the settings, so that a document with another root
    // leaves the scene as it was.
    if (!IsElement(root, "COLLADA"))
        return false;
    CheckColladaVersion(GetAttributeText(root, "version"));
    KZelGlobalSettings& settings = scene->GetGlobalSettings();
    // Starts from black because ambient lights are not made into nodes' lights but add their
    // colour to this value.
    settings.SetAmbientColor(KZelColor(0.0, 0.0, 0.0, 1.0));
    if (mGlobalSettings) {
        // Without a root asset the scene keeps the unit and axes it already had.
        settings.SetSystemUnit(mGlobalSettings->GetSystemUnit());
        settings.SetAxisSystem(mGlobalSettings->GetAxisSystem());
    }
    if (mDocumentInfo) {
        scene->SetDocumentInfo(mDocumentInfo);
        mDocumentInfo = nullptr; // the scene's now
    }
    // The indexes are built before ReadScene because instances and animation targets are looked up
    // by id while nodes are made. An element may be instanced ahead of its place in the file, so
    // indexing along the way would miss it.
    IndexAnimations(root);
    IndexLibraries();
    // The result is not passed on: trouble inside the document is reported through notifications,
    // and a wrong root is the one thing that fails this pass.
    ReadScene(root);
    return true;
}

const KZelReaderCollada::LibraryEntry* KZelReaderCollada::FindLibrary(const char* libraryName)
{
    for (const LibraryEntry& library : kLibraries)
        if (std::strcmp(library.mLibraryName, libraryName) == 0)
            return &library;
    return nullptr;
}

void KZelReaderCollada::IndexLibraries()
{
    // An instance may name any node of the document: those of the visual scenes are indexed
    // first, so that a library node keeps an id the two share.
    xmlNode* scenes = FindChildElement(mRootElement, "library_visual_scenes");
    for (xmlNode* scene = FindChildElement(scenes, "visual_scene"); scene;
         scene = FindChildElement(scenes, "visual_scene", scene))
        IndexLibraryElements(scene, "node");
    for (const LibraryEntry& library : kLibraries)
        IndexLibraryElements(FindChildElement(mRootElement, library.mLibraryName), library.mElementName);
}

void KZelReaderCollada::IndexLibraryElements(xmlNode* parent, const KString& elementName)
{
    // Nested elements of the tag (nodes in nodes) are indexed too, parents first; the walk
    // keeps its own stack.
    std::vector<xmlNode*> pending;
    // Children are pushed last to first so that they are popped in document order. For A holding
    // A1, followed by B, the stack takes B and A, pops A, pushes A1, and so visits A, A1, B.
    for (xmlNode* child = parent ? parent->last : nullptr; child; child = child->prev)
        pending.push_back(child);
    while (!pending.empty()) {
        xmlNode* element = pending.back();
        pending.pop_back();
        // Text nodes and other tags are dropped here with whatever lies below them, so an element
        // is indexed just when the chain from parent down to it consists of elements of this tag.
        if (!IsElement(element, elementName.Buffer()))
            continue;
        // Overwrites an earlier entry with the same tag and id. A visual scene's node "a" is thus
        // replaced by a library node "a", which is indexed after it.
        mElementIndex[{elementName, GetAttributeText(element, "id")}] = IndexedElement{element, nullptr, false};
        for (xmlNode* child = element->last; child; child = child->prev)
            pending.push_back(child);
    }
}

KZelObject* KZelReaderCollada::GetLibraryObject(const LibraryEntry& library, const KString& id)
{
    const std::pair<KString, KString> key(library.mElementName, id);
    const auto found = mElementIndex.find(key);
    if (found == mElementIndex.end()) {
        AddNotificationError(KString("No <") + library.mElementName + "> element with ID " + Quoted(id) + " exists.");
        return nullptr;
    }
    // Node trees are made anew for every instance; every other element is read once, and
    // what it gave (null too) is its answer from then on.
    const bool nodes = std::strcmp(library.mLibraryName, "library_nodes") == 0;
    // A stored null counts as an answer too, so an element that failed does not repeat its errors
    // at each further instance.
    if (!nodes && found->second.mRead)
        return found->second.mObject;
    // Marked before the element is read: should its reading ask for the same element again, the
    // test above returns the still null object instead of recursing without end. Nodes stay
    // unmarked, and ReadLibraryNode refuses an instance inside itself in its own way.
    found->second.mRead = !nodes;
    KZelObject* object = CreateLibraryObject(library.mLibraryName, found->second.mElement);
    if (!nodes) {
        // The entry may have been replaced meanwhile.
        const auto entry = mElementIndex.find(key);
        if (entry != mElementIndex.end())
            entry->second.mObject = object;
    }
    return object;
}

// Picks the reader by library name and calls it through a member pointer. Supporting a further
// library takes a row here, and one in kLibraries so that its elements are indexed.
KZelObject* KZelReaderCollada::CreateLibraryObject(const KString& libraryName, xmlNode* element)
{
    // The readers of library objects, by library.
    struct Row
    {
        const char* mLibraryName;
        LibraryObjectReader mRead;
    };
    // ReadLibraryElement gives the typed readers one signature, because a pointer to a member
    // returning KZelLight* does not convert to one returning KZelObject*. ReadLibraryNode already
    // returns KZelObject* and needs no wrapper.
    static const Row kReaders[] = {
        {"library_nodes", &KZelReaderCollada::ReadLibraryNode},
        {"library_images", &KZelReaderCollada::ReadLibraryElement<KZelFileTexture, &KZelReaderCollada::ReadImage>},
        {"library_effects", &KZelReaderCollada::ReadLibraryElement<KZelSurfaceMaterial, &KZelReaderCollada::ReadEffect>},
        {"library_materials", &KZelReaderCollada::ReadLibraryElement<KZelSurfaceMaterial, &KZelReaderCollada::ReadMaterial>},
        {"library_lights", &KZelReaderCollada::ReadLibraryElement<KZelLight, &KZelReaderCollada::ReadLight>},
        {"library_cameras", &KZelReaderCollada::ReadLibraryElement<KZelCamera, &KZelReaderCollada::ReadCamera>},
    };
    for (const Row& row : kReaders)
        if (libraryName == row.mLibraryName)
            return (this->*row.mRead)(element);
    // Reached for a library that kLibraries lists but the table above does not, such as
    // library_geometries. A name found in neither gives null without a warning.
    if (const LibraryEntry* library = FindLibrary(libraryName.Buffer()))
        AddNotificationWarning(KString("The <") + library->mElementName + "> element with ID " +
                               Quoted(GetAttributeText(element, "id")) + " is not imported.");
    return nullptr;
}

// ---- Asset, version and extension techniques --------------------------------------------------

bool KZelReaderCollada::CheckColladaVersion(const KString& version)
{
    // Byte-wise over four bytes, terminating zeros included: "1.4.1" sorts above "1.4".
    if (std::strncmp(version.Buffer(), "1.4", 4) < 0) {
        AddNotificationWarning(KString("Old Collada format (") + version + "). " +
                               "This format is weakly supported and could cause read errors. " +
                               "There is strong support for Collada format 1.4.*.");
    } else if (std::strncmp(version.Buffer(), "1.5", 4) >= 0) {
        // Versions such as "1.5", "1.5.0" and "2.0" come here. "1.4" and "1.4.1" fail both
        // comparisons and pass in silence: the first equals the lower bound, and '4' sorts below
        // '5'.
        AddNotificationWarning(KString("Collada format (") + version + ") " +
                               " newer than supported format 1.4.*. Might be weakly supported.");
    }
    // The version leads to a warning at most and does not stop the read.
    return true;
}

bool KZelReaderCollada::ReadAsset(xmlNode* asset, KZelGlobalSettings* globalSettings, KZelDocumentInfo* documentInfo)
{
    for (xmlNode* child = asset ? asset->children : nullptr; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        const KString tag = Tag(child);
        // Tags that match no branch, such as created and modified, are passed over in silence,
        // unlike unknown elements in the extension techniques below.
        if (tag == "up_axis") {
            const KString word = FirstWord(child);
            typedef KZelAxisSystem Axes;
            if (word == "X_UP") {
                globalSettings->SetAxisSystem(Axes(Axes::eUpX, Axes::eFrontSecond, Axes::eRightHandedSystem));
            } else if (word == "Z_UP") {
                // Z up takes the same front axis as the other two cases but with its sign
                // reversed. Negating the enumerator gives an integer, hence the cast back.
                globalSettings->SetAxisSystem(Axes(Axes::eUpZ, static_cast<Axes::eFrontVector>(-Axes::eFrontSecond),
                                                   Axes::eRightHandedSystem));
            } else {
                // An unknown word is reported and then treated as Y_UP, so the axis system is set
                // whatever the element holds.
                if (word != "Y_UP")
                    AddNotificationWarning(KString("Unrecognized up_axis value: ") + word);
                globalSettings->SetAxisSystem(Axes(Axes::eUpY, Axes::eFrontSecond, Axes::eRightHandedSystem));
            }
        } else if (tag == "unit") {
            KZelSystemUnit unit(1.0);
            globalSettings->SetSystemUnit(ReadUnit(unit, child));
        } else if (tag == "contributor") {
            // When there are several contributors, the last author and the last comments win,
            // because each assignment replaces the one before. The two may then come from
            // different contributors.
            for (xmlNode* entry = child->children; entry; entry = entry->next) {
                if (IsElement(entry, "author"))
                    documentInfo->mAuthor = WholeText(entry);
                else if (IsElement(entry, "comments"))
                    documentInfo->mComment = WholeText(entry);
            }
        } else if (tag == "title") {
            documentInfo->mTitle = WholeText(child);
        } else if (tag == "subject") {
            documentInfo->mSubject = WholeText(child);
        } else if (tag == "keywords") {
            documentInfo->mKeywords = WholeText(child);
        } else if (tag == "revision") {
            documentInfo->mRevision = WholeText(child);
        }
    }
    return true;
}

bool KZelReaderCollada::ReadDremorSceneTechnique(xmlNode* technique, KZelScene* scene)
{
    // An unsupported child costs a warning and the loop goes on, so one unknown element does not
    // hide the supported ones after it. The other technique readers below work the same way.
    for (xmlNode* child = technique->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        // The scene receives a time mode, not the rate itself, so the conversion decides what
        // becomes of a rate that has no mode of its own.
        if (IsElement(child, "frame_rate"))
            scene->GetGlobalSettings().SetTimeMode(KTime::ConvertFrameRateToTimeMode(Number(child), 1e-08));
        else
            AddNotificationWarning(KString("The unsupported element in visual_scene DREMOR extension: ") +
                                   Quoted(Tag(child)));
    }
    return true;
}

bool KZelReaderCollada::ReadFColladaSceneTechnique(xmlNode* technique, KZelScene* scene)
{
    KZelGlobalSettings& settings = scene->GetGlobalSettings();
    for (xmlNode* child = technique->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        const bool start = IsElement(child, "start_time");
        if (start || IsElement(child, "end_time")) {
            KTime time;
            time.SetSecondDouble(Number(child));
            KTimeSpan span;
            // The current span is fetched first so that setting one end keeps the other. A
            // start_time of 1 and an end_time of 5 give 1 to 5 seconds, and a lone end_time leaves
            // the start as it was.
            settings.GetTimelineDefaultTimeSpan(span);
            if (start)
                span.SetStart(time);
            else
                span.SetStop(time);
            settings.SetTimelineDefaultTimeSpan(span);
        } else {
            AddNotificationWarning(KString("The unsupported element in visual_scene FCOLLADA extension: ") +
                                   Quoted(Tag(child)));
        }
    }
    return true;
}

bool KZelReaderCollada::ReadFColladaNodeTechnique(xmlNode* technique, KZelNode* node)
{
    for (xmlNode* child = technique->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        // The number goes in as it stands, without clamping here, whereas JV_Visibility below
        // knows two words and sets 1 or 0.
        if (IsElement(child, "visibility"))
            node->Visibility.Set(Number(child));
        else
            AddNotificationWarning(KString("The unsupported element in node FCOLLADA extension: ") +
                                   Quoted(Tag(child)));
    }
    return true;
}

bool KZelReaderCollada::ReadJovNodeTechnique(xmlNode* technique, KZelNode* node)
{
    for (xmlNode* child = technique->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        // The value is not in this element's own text but in a child whose sid is "visibility", so
        // the element is entered rather than read directly.
        if (!IsElement(child, "JV_Visibility")) {
            AddNotificationWarning(KString("The unsupported element in node JOV extension: ") + Quoted(Tag(child)));
            continue;
        }
        const KString word = FirstWord(FindChildElementByAttribute(child, "sid", "visibility", ""));
        // Any word other than these two, and a missing one, leaves the node's visibility unchanged
        // and gives no warning.
        if (word == "TRUE")
            node->Visibility.Set(1.0);
        else if (word == "FALSE")
            node->Visibility.Set(0.0);
    }
    return true;
}

} // namespace zelsdk_2012_0
