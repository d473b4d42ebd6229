// The version-7 reader's links to other documents and its names: the header's scene
// information and thumbnails, declared documents, the "References" section and their
// resolution against loaded documents, document paths, document-name prefixes, lists of
// urls, and the class a record's type and sub-type choose.

#include "assets/kzellibrary.h"
#include "fileio/kzel.h"
#include "formats/native/kzelreaderzel6impl.h"
#include "formats/native/kzelreaderzel7impl.h"
#include "geometry/kzelgeometry.h"
#include "geometry/kzelgeometrybase.h"
#include "io/kzeleventreferenceddocument.h"
#include "io/kzelio.h"
#include "io/kzeliosettings.h"
#include "io/kzelreader.h"
#include "manager/kzelsdkmanager.h"
#include "scene/kzeldocument.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelnodeattribute.h"
#include "scene/kzelscene.h"
#include "scene/kzelthumbnail.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zelsdk_2012_0 {

namespace {

/// The bytes a thumbnail of that size and format holds, as KZelThumbnail counts them.
uint64_t ThumbnailBytes(int size, int format, const KZelThumbnail& thumbnail)
{
    // Stays zero for a size outside the three handled below and for a custom size with a side of
    // zero or less, so such a thumbnail is expected to hold no bytes.
    uint64_t pixels = 0;
    if (size == KZelThumbnail::e64x64 || size == KZelThumbnail::e128x128) {
        // The enum value is used as the side length: a 64 by 64 image has 4096 pixels, which makes
        // 12288 bytes at three bytes a pixel and 16384 at four.
        pixels = static_cast<uint64_t>(size) * static_cast<uint64_t>(size);
    } else if (size == KZelThumbnail::eCUSTOM_SIZE) {
        const int width = thumbnail.CustomWidth.Get();
        const int height = thumbnail.CustomHeight.Get();
        if (width > 0 && height > 0)
            pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    }
    // Even two sides of INT_MAX at four bytes a pixel stay just below the 64-bit limit, so the
    // product cannot wrap before it is compared with UINT32_MAX.
    const uint64_t bytes = pixels * (format == KZelThumbnail::eRGB_24 ? 3u : 4u);
    return bytes > UINT32_MAX ? 0 : bytes;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Header information and thumbnails

KZelReaderZel7Impl::KZel7FileHeaderInfo::~KZel7FileHeaderInfo()
{
    // Scene information that nobody took through TakeSceneInfo still belongs to this object and
    // goes with it.
    if (mSceneInfo)
        mSceneInfo->Destroy();
}

// Besides the base fields this drops the scene information, so a pointer to it that was not
// obtained through TakeSceneInfo is dead afterwards. The member is cleared because the destructor
// and the next read would otherwise destroy it again.
void KZelReaderZel7Impl::KZel7FileHeaderInfo::Reset()
{
    KZelFileHeaderInfo::Reset();
    if (mSceneInfo)
        mSceneInfo->Destroy();
    mSceneInfo = nullptr;
}

// Reads "SceneInfo" while the header is being parsed and keeps the result here until TakeSceneInfo
// or Reset. It returns true even without an engine or a section, so missing scene information does
// not fail the header.
bool KZelReaderZel7Impl::KZel7FileHeaderInfo::ReadExtendedHeaderInformation(KZel* engine)
{
    if (!engine)
        return true;
    // ReadSceneInfo works on the reader's mZel, so the header's engine is lent to the reader for
    // that one call. The former pointer has to be put back, or later reads would go on using the
    // header's engine.
    KZel* const held = mReader.mZel;
    mReader.mZel = engine;
    KZelDocumentInfo* read = mReader.ReadSceneInfo();
    mReader.mZel = held;
    if (mSceneInfo)
        mSceneInfo->Destroy();
    // A null result also replaces what was held: after a second read without the section, nothing
    // of the first one remains.
    mSceneInfo = read;
    return true;
}

// Hands ownership to the caller. Clearing the member keeps Reset and the destructor from
// destroying the object the caller now holds, and a second call returns null.
KZelDocumentInfo* KZelReaderZel7Impl::KZel7FileHeaderInfo::TakeSceneInfo()
{
    KZelDocumentInfo* info = mSceneInfo;
    mSceneInfo = nullptr;
    return info;
}

// Returns a new object that the caller owns, or null when the section is missing, has no block or
// is of another type. Each field and block opened on the way is closed again on every path, which
// leaves the engine where the next section read expects it.
KZelDocumentInfo* KZelReaderZel7Impl::ReadSceneInfo()
{
    KZel& zel = *mZel;
    if (!zel.FieldReadBegin("SceneInfo"))
        return nullptr;
    KZelDocumentInfo* info = nullptr;
    if (zel.FieldReadBlockBegin()) {
        const KString type(zel.FieldReadS("Type", ""));
        // The comparison ignores case. For any other type no object is made and the block is
        // simply closed, contents unread.
        if (type.CompareNoCase("UserData") == 0)
            info = KZelDocumentInfo::Create(&mManager, "");
        if (info) {
            zel.FieldReadI("Version", 0);
            info->SetSceneThumbnail(ReadSceneThumbnail());
            // "MetaData" is optional, and a field missing inside it gives an empty string. The end
            // calls are nested like the begins: the block end belongs only to a block that opened,
            // the field end to every field that did.
            if (zel.FieldReadBegin("MetaData")) {
                if (zel.FieldReadBlockBegin()) {
                    zel.FieldReadI("Version", 0);
                    info->mTitle = zel.FieldReadS("Title", "");
                    info->mSubject = zel.FieldReadS("Subject", "");
                    info->mAuthor = zel.FieldReadS("Author", "");
                    info->mKeywords = zel.FieldReadS("Keywords", "");
                    info->mRevision = zel.FieldReadS("Revision", "");
                    info->mComment = zel.FieldReadS("Comment", "");
                    zel.FieldReadBlockEnd();
                }
                zel.FieldReadEnd();
            }
            ReadObjectProperties(info);
        }
        zel.FieldReadBlockEnd();
    }
    zel.FieldReadEnd();
    return info;
}

namespace {

/// "ImageData" into the thumbnail, sized first. Bytes the record does not hold are zero, as
/// far as the read may make them up; false when it may not (nothing is then allocated).
bool ReadImage(KZelReaderZel7Impl& reader, KZelThumbnail& thumbnail, int size)
{
    KZel& zel = *reader.mZel;
    int count = 0;
    const unsigned char* pixels = nullptr;
    const bool present = zel.FieldReadBegin("ImageData");
    if (present)
        pixels = zel.FieldReadArrayBytes(count);
    // The count depends on the thumbnail's data format and, for a custom size, on its custom width
    // and height. The callers therefore have to set those before calling.
    const uint64_t bytes = ThumbnailBytes(size, thumbnail.GetDataFormat(), thumbnail);
    const uint64_t held = count > 0 ? static_cast<uint64_t>(count) : 0;
    // Only the shortfall is asked for: a 64 by 64 image at three bytes a pixel needs 12288, so a
    // record with 10000 asks TakeZeroFill for 2288. A record with enough bytes does not ask at
    // all.
    bool kept = bytes <= held || reader.TakeZeroFill(static_cast<int64_t>(bytes - held));
    if (kept) {
        thumbnail.SetSize(static_cast<KZelThumbnail::EImageSize>(size));
        unsigned char* image = thumbnail.GetThumbnailImage();
        // The thumbnail's own size after SetSize bounds both the copy and the fill, not the count
        // worked out above. Surplus bytes in the record are dropped, and a missing image buffer
        // gives a capacity of zero, so nothing is written.
        const uint64_t capacity = image ? thumbnail.GetSizeInBytes() : 0;
        const uint64_t copied = std::min(held, capacity);
        if (copied > 0)
            std::memcpy(image, pixels, static_cast<size_t>(copied));
        if (capacity > copied)
            std::memset(image + copied, 0, static_cast<size_t>(capacity - copied));
    }
    // The field is closed after the copy, because pixels came from the field while it was open.
    if (present)
        zel.FieldReadEnd();
    return kept;
}

} // namespace

KZelThumbnail* KZelReaderZel7Impl::ReadSceneThumbnail()
{
    KZel& zel = *mZel;
    if (!zel.FieldReadBegin("Thumbnail"))
        return nullptr;
    KZelThumbnail* thumbnail = nullptr;
    if (zel.FieldReadBlockBegin()) {
        thumbnail = KZelThumbnail::Create(&mManager, "");
        if (thumbnail) {
            zel.FieldReadI("Version", 100);
            // The properties first: a custom size takes its sides from them.
            ReadObjectProperties(thumbnail);
            // The format has to be set before ReadImage, which derives the number of bytes from
            // it.
            thumbnail->SetDataFormat(static_cast<KZelThumbnail::EDataFormat>(zel.FieldReadI("Format", 0)));
            const int size = zel.FieldReadI("Size", 0);
            const int encoding = zel.FieldReadI("ImageEncoding", 0);
            // The tests run in this order, so ReadImage sees only an unencoded image with a size.
            // If one fails, the new thumbnail is destroyed and the caller gets null, not a
            // thumbnail without an image.
            if (encoding != 0 || size == 0 || !ReadImage(*this, *thumbnail, size)) {
                thumbnail->Destroy();
                thumbnail = nullptr;
            }
        }
        zel.FieldReadBlockEnd();
    }
    zel.FieldReadEnd();
    return thumbnail;
}

// Fills a thumbnail that already exists as an object of its own, so unlike ReadSceneThumbnail it
// does not destroy it when the image cannot be read. The result tells only whether the properties
// were read.
bool KZelReaderZel7Impl::ReadThumbnailObject(KZelThumbnail& thumbnail)
{
    KZel& zel = *mZel;
    zel.FieldReadI("Version", 100);
    const bool read = ReadObjectProperties(&thumbnail);
    // Without a "Format" field the thumbnail keeps the format it has, which may come from the
    // properties just read.
    if (zel.FieldGetInstanceCount("Format") > 0)
        thumbnail.SetDataFormat(static_cast<KZelThumbnail::EDataFormat>(zel.FieldReadI("Format", 0)));
    const int size = zel.FieldReadI("Size", 0);
    zel.FieldReadI("ImageEncoding", 0);
    if (size != 0)
        ReadImage(*this, thumbnail, size);
    return read;
}

// ---------------------------------------------------------------------------------------
// Documents

KZelDocument* KZelReaderZel7Impl::CreateDeclaredDocument(const KString& className, const KString& name,
                                                         bool hasRootNode)
{
    // Only a document class is looked for: a class registered here for the name could never be
    // one, and would fail the whole section.
    kZelClassId classId = mManager.FindZelFileClass(className.Buffer(), "");
    // The classes known by their file name are tried first, and the plain class name is only a
    // fallback.
    if (!classId.IsValid())
        classId = mManager.FindClass(className.Buffer());
    // A name that is unknown, is no document class or names a library falls back to a scene when
    // the record has a root node and to a plain document otherwise. The declared document is thus
    // made even when its class is not available.
    if (!classId.IsValid() || !classId.Is(KZelDocument::ClassId) || classId.Is(KZelLibrary::ClassId))
        classId = hasRootNode ? KZelScene::ClassId : KZelDocument::ClassId;
    KZelObject* made = mManager.CreateNewObjectFromClassId(classId, name.Buffer());
    KZelDocument* document = KZelCheckedCast<KZelDocument>(made);
    // An object that turns out not to be a document is destroyed here, since nobody else would
    // hold it once null is returned.
    if (made && !document)
        made->Destroy();
    return document;
}

// ---------------------------------------------------------------------------------------
// References

int KTypeReadReferences::AddRecord(bool external, const KString& referenceName, const KString& objectName,
                                   const KString& rootName, const KString& documentPath, int64_t id)
{
    Record record;
    record.mExternal = external;
    record.mReferenceName = referenceName;
    record.mObjectName = objectName;
    record.mRootDocumentName = rootName;
    record.mDocumentPath = documentPath;
    record.mObjectId = id;
    mRecords.push_back(record);
    // The index of the new record; the first one added gets 0.
    return static_cast<int>(mRecords.size()) - 1;
}

// Returns the first record of that name when several share it, and null when there is none. The
// pointer leads into mRecords itself, not to a copy.
const KTypeReadReferences::Record* KTypeReadReferences::Find(const KString& referenceName) const
{
    for (const Record& record : mRecords) {
        if (record.mReferenceName == referenceName)
            return &record;
    }
    return nullptr;
}

// Internal records do not count here: Resolve never fills them from a loaded document.
bool KTypeReadReferences::HasUnresolvedExternal() const
{
    return std::any_of(mRecords.begin(), mRecords.end(),
                       [](const Record& record) { return record.mExternal && !record.mObject; });
}

void KTypeReadReferences::Resolve(KZelDocument* reading, KZelDocument* candidate, bool external)
{
    // Each call from outside starts with an empty list, so a document met in an earlier call is
    // searched again.
    std::vector<KZelDocument*> walked;
    Resolve(reading, candidate, external, walked);
}

void KTypeReadReferences::Resolve(KZelDocument* reading, KZelDocument* candidate, bool external,
                                  std::vector<KZelDocument*>& walked)
{
    if (!reading || !candidate || mRecords.empty())
        return;
    // Documents may hold each other in a circle: each is walked once.
    if (std::find(walked.begin(), walked.end(), candidate) != walked.end())
        return;
    walked.push_back(candidate);
    // Written into each record that finds its object: true when the caller says so or when the two
    // documents have different roots. A record marked false no longer passes the external test
    // below in later calls.
    const bool mark = external || reading->GetRootDocument() != candidate->GetRootDocument();
    // The records by object name, for this document's path.
    const KString path = candidate->GetPathToRootDocument();
    // A multimap, since several records may name the same object and all of them must receive it.
    // The pointers stay good because no record is added during the walk.
    std::unordered_multimap<std::string, Record*> byName;
    // Internal records name objects of this very file, found by their ids: a loaded document
    // whose names happen to match never takes their place.
    for (Record& record : mRecords) {
        if (record.mExternal && record.mDocumentPath == path)
            byName.emplace(record.mObjectName.Buffer(), &record);
    }
    const int count = candidate->GetSrcObjectCount();
    for (int i = 0; i < count; ++i) {
        // Sub-documents are searched before the early return below: a record may name an object
        // deeper down even when none names this document's path.
        if (KZelDocument* inner = KZelCheckedCast<KZelDocument>(candidate->GetSrcObject(i)))
            Resolve(reading, inner, external, walked);
    }
    if (byName.empty())
        return;
    for (int i = 0; i < count; ++i) {
        KZelObject* object = candidate->GetSrcObject(i);
        if (!object)
            continue;
        // The match is exact and includes the namespace prefix. If two objects share a name, the
        // later one in the list replaces the earlier.
        const auto matches = byName.equal_range(object->GetNameWithNameSpacePrefix().Buffer());
        for (auto match = matches.first; match != matches.second; ++match) {
            match->second->mObject = object;
            match->second->mExternal = mark;
        }
    }
}

// Joins the levels from the outermost inwards: "Root", "Lib" and "Tree" give the root name "Root"
// and the path "Root::Lib::Tree". Resolve compares this text with GetPathToRootDocument, so the
// separator has to match. Both results are empty when neither form is present.
void KZelReaderZel7Impl::ReadDocumentPath(KString& rootName, KString& path)
{
    KZel& zel = *mZel;
    rootName.Empty();
    path.Empty();
    bool first = true;
    const auto add = [&](const KString& element) {
        if (first) {
            rootName = element;
            path = element;
            first = false;
        } else {
            path += "::";
            path += element;
        }
    };
    if (zel.FieldReadBegin("DocumentPath")) {
        for (int i = zel.FieldReadGetCount(); i > 0; --i)
            add(KString(zel.FieldReadS()));
        zel.FieldReadEnd();
        return;
    }
    // Older files nest one "Document" per level; one without a block ends the walk.
    int depth = 0;
    while (zel.FieldReadBegin("Document")) {
        const KString element(zel.FieldReadS());
        if (!zel.FieldReadBlockBegin()) {
            zel.FieldReadEnd();
            break;
        }
        // Counts only levels whose block opened, as a level without one has already closed its own
        // field. The loop below then closes block and field once per level, innermost first.
        ++depth;
        add(element);
    }
    for (; depth > 0; --depth) {
        zel.FieldReadBlockEnd();
        zel.FieldReadEnd();
    }
}

// Fills the records that ResolveReferences later matches against loaded documents. A missing or
// empty section is no error, and the result is true on every path.
bool KZelReaderZel7Impl::ReadReferences(KZelDocument* document, KTypeReadReferences& references)
{
    KZel& zel = *mZel;
    if (!zel.FieldReadBegin("References"))
        return true;
    if (!zel.FieldReadBlockBegin()) {
        zel.FieldReadEnd();
        return true;
    }
    while (zel.FieldReadBegin("Reference")) {
        // The values of a field come in order: first the reference name, then the kind. Anything
        // but exactly "External" counts as internal, and a reference without a block leaves no
        // record.
        const KString name(zel.FieldReadS());
        const bool external = KString(zel.FieldReadS()) == "External";
        if (zel.FieldReadBlockBegin()) {
            int64_t id = -1;
            KString objectName, rootName, path;
            if (zel.FieldReadBegin("Object")) {
                // An internal "Object" holds its id before the name, an external one only the
                // name. Reading an id for an external one would consume the name; its id stays -1.
                if (!external)
                    id = zel.FieldReadLL();
                objectName = zel.FieldReadS();
                zel.FieldReadEnd();
            }
            ReadDocumentPath(rootName, path);
            references.AddRecord(external, name, objectName, rootName, path, id);
            zel.FieldReadBlockEnd();
        }
        zel.FieldReadEnd();
    }
    // These entries come after the references because the test below looks in the records already
    // collected.
    while (zel.FieldReadBegin("FilePathUrl")) {
        KZelEventReferencedDocument event;
        event.mFilePathUrl = zel.FieldReadS();
        KString rootName, path;
        if (zel.FieldReadBlockBegin()) {
            event.mObjectType = zel.FieldReadS("ObjectType", "");
            ReadDocumentPath(rootName, path);
            zel.FieldReadBlockEnd();
        }
        zel.FieldReadEnd();
        // Splits at the last separator: in "Root::Lib::Tree" it stands at 9, which gives the
        // document name "Tree" and the parent "Root::Lib". A path without a separator is the name
        // as a whole and has an empty parent.
        const int last = path.Find("::") >= 0 ? static_cast<int>(std::string(path.Buffer()).rfind("::")) : -1;
        event.mDocumentName = last >= 0 ? path.Mid(static_cast<size_t>(last) + 2) : path;
        event.mParentFullName = last >= 0 ? path.Left(static_cast<size_t>(last)) : KString();
        const bool named = std::any_of(references.Records().begin(), references.Records().end(),
                                       [&](const KTypeReadReferences::Record& record) {
                                           return record.mExternal && record.mDocumentPath == path;
                                       });
        // Listeners hear only of files that an external reference points into. Without a document
        // the entry is still read, but no event goes out.
        if (named && document)
            document->Emit(event);
    }
    zel.FieldReadBlockEnd();
    zel.FieldReadEnd();
    return true;
}

void KZelReaderZel7Impl::ResolveReferences(KZelDocument* document, KTypeReadReferences& references)
{
    if (!document || references.Records().empty())
        return;
    // The list is complete before any matching starts, so the loop below does not depend on the
    // manager's indices.
    std::vector<KZelDocument*> documents;
    const int count = mManager.GetSrcObjectCount(static_cast<const KZelDocument*>(nullptr));
    for (int i = 0; i < count; ++i)
        documents.push_back(mManager.GetSrcObject(static_cast<const KZelDocument*>(nullptr), i));
    KZelDocument* const root = document->GetRootDocument();
    const bool library = document->Is(KZelLibrary::ClassId);
    for (KZelDocument* other : documents) {
        if (!other || other == document)
            continue;
        // Documents under another root are searched with the flag false, as Resolve sees the
        // different root itself. Under the same root only one library may refer to another, and
        // there the flag must be true or the records would be marked internal. The manager's own
        // three libraries are left out.
        if (other->GetRootDocument() != root) {
            references.Resolve(document, other, false);
        } else if (library && other->Is(KZelLibrary::ClassId) && other != mManager.GetRootLibrary() &&
                   other != mManager.GetUserLibraries() && other != mManager.GetSystemLibraries()) {
            references.Resolve(document, other, true);
        }
    }
    // Set after all candidates were tried. The records that did find their objects keep them.
    if (references.HasUnresolvedExternal())
        mError.SetLastErrorID(KZelReader::eDocumentNotSupported);
}

void KZelReaderZel7Impl::StripDocumentPrefixes(KZelObject* start)
{
    std::vector<KZelDocument*> walked;
    std::vector<KZelDocument*> pending;
    if (KZelDocument* document = KZelCheckedCast<KZelDocument>(start))
        pending.push_back(document);
    // Sub-documents first, each once: documents may hold each other in a circle.
    std::vector<KZelDocument*> order;
    while (!pending.empty()) {
        KZelDocument* document = pending.back();
        pending.pop_back();
        if (std::find(walked.begin(), walked.end(), document) != walked.end())
            continue;
        walked.push_back(document);
        order.push_back(document);
        for (int i = 0; i < document->GetSrcObjectCount(); ++i) {
            if (KZelDocument* inner = KZelCheckedCast<KZelDocument>(document->GetSrcObject(i)))
                pending.push_back(inner);
        }
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        KZelDocument* document = *it;
        // A document that lies in no other document keeps the names of its objects, though its
        // sub-documents are still handled.
        if (!document->GetDocument())
            continue;
        // The separator is part of the prefix, so in document "Lib" the object "Lib::Tree" becomes
        // "Tree" while "Library" stays as it is.
        const KString prefix = document->GetNameOnly() + "::";
        for (int i = 0; i < document->GetSrcObjectCount(); ++i) {
            KZelObject* object = document->GetSrcObject(i);
            const KString name = object ? object->GetNameOnly() : KString();
            if (!object || name.GetLen() < prefix.GetLen() || std::strncmp(name.Buffer(), prefix.Buffer(), prefix.GetLen()) != 0)
                continue;
            const KString rest = name.Mid(prefix.GetLen());
            // The initial name is changed along with the current one, so that the two agree.
            object->SetInitialName(rest.Buffer());
            object->SetName(rest.Buffer());
        }
    }
}

// Replaces the entry at a zero-based index in a list separated by "|": "a|b|c" with index 1 and
// "x" gives "a|x|c". Empty entries are dropped and not counted, so "a||b" with index 1 gives
// "a|x". An index outside the list replaces nothing.
KString KZel7ReplaceListEntry(const KString& list, int index, const KString& replacement)
{
    const std::string_view text(list.Buffer(), list.GetLen());
    KString result;
    int entry = 0;
    for (size_t start = 0; start < text.size();) {
        const size_t found = text.find('|', start);
        const size_t end = found == std::string_view::npos ? text.size() : found;
        if (end > start) {
            if (entry > 0)
                result += "|";
            if (entry == index)
                result += replacement;
            else
                result.Append(text.data() + start, end - start);
            ++entry;
        }
        // After the last entry this goes one past the end, which stops the loop.
        start = end + 1;
    }
    return result;
}

// ---------------------------------------------------------------------------------------
// Classes

bool KZel7IsClassOfFamily(const kZelClassId& classId, KZel7ClassFamily family)
{
    if (!classId.IsValid())
        return false;
    // A class must descend from the base of its family. A family value without a case of its own
    // is treated as a plain object.
    switch (family) {
    case KZel7ClassFamily::eGeometry:
        return classId.Is(KZelGeometryBase::ClassId);
    case KZel7ClassFamily::eAttribute:
        return classId.Is(KZelNodeAttribute::ClassId);
    case KZel7ClassFamily::eObject:
    default:
        // Importers, exporters and settings steer reads and writes: a file never makes them.
        return classId.Is(KZelObject::ClassId) && !classId.Is(KZelIO::ClassId) &&
               !classId.Is(KZelIOSettings::ClassId) && !classId.Is(KZelGlobalSettings::ClassId);
    }
}

kZelClassId KZelReaderZel7Impl::FindOrRegisterClass(const KString& type, const KString& subType,
                                                    KZel7ClassFamily family)
{
    // One lookup for both native readers.
    return ClassIdForStoredType(type, subType, &mManager, family, mRuntimeClasses);
}

} // namespace zelsdk_2012_0
