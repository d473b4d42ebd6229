/*
 * Keeps an owned, ordered array of named folders and uses it, together with the folders derived
 * from a document's info, to turn stored URLs into existing paths. A property's text is split into
 * URLs, and the chosen one goes to the document-aware search, which falls back on the project-only
 * search; that one retries a relative URL by its bare file name. Prefix matching walks the same
 * folders in the same order, but lists their entries instead of testing one path. The first hit
 * wins, so the order in which projects were added decides between equal candidates.
 */
#include "io/kzelxrefmanager.h"

#include "core/kdir.h"
#include "core/kpath.h"
#include "core/kzelmemoryallocator.h"
#include "object/kzelproperty.h"
#include "object/zeltypes.h"
#include "scene/kzeldocument.h"
#include "scene/kzeldocumentinfo.h"

#include <cstring>

namespace zelsdk_2012_0 {

const char* KZelXRefManager::sEmbeddedFileProject = "EmbeddedFileProject";
const char* KZelXRefManager::sTemporaryFileProject = "TemporaryFileProject";
const char* KZelXRefManager::sConfigurationProject = "ConfigurationProject";
const char* KZelXRefManager::sLocalizationProject = "LocalizationProject";

namespace {

constexpr char kUrlSeparator[] = "|";
constexpr int kCandidateCount = 5;

const char* OrEmpty(const char* text) { return text ? text : ""; }

// Swaps the extension and makes the result a folder: "/p/scene.abc" gives "/p/scene.zlm/". The
// slash is added after the cleaning, so the text ends in one whatever the cleaning does to
// separators.
KString MediaFolderOf(const KString& url) { return KCleanPath(ChangeFileExtension(url, ".zlm")) + "/"; }

// The folders of a document, in the order every search tries them: its embedded-media folder,
// its own folder and media folder, then those of the document it was made from. A folder whose
// address is empty is the empty text.
struct Candidates
{
    KString mFolders[kCandidateCount];

    explicit Candidates(const KZelDocument* document)
    {
        const KZelDocumentInfo* info = document ? document->GetDocumentInfo() : nullptr;
        // Without a document or its info every slot stays empty, and the object can still be built
        // and asked.
        if (!info)
            return;
        const KString embedded = info->EmbeddedUrl.Get();
        if (!embedded.IsEmpty())
            mFolders[0] = KCleanPath(embedded) + "/";
        const KString urls[2] = {info->Url.Get(), info->SrcDocumentUrl.Get()};
        for (int i = 0; i < 2; ++i) {
            if (urls[i].IsEmpty())
                continue;
            // The pair for urls[i] lands in slots 1 + 2i and 2 + 2i: the document's own URL fills
            // 1 and 2, the source document's 3 and 4. A missing URL leaves its pair empty instead
            // of moving later folders up, and kCandidateCount must stay 1 + 2 * 2 to fit them.
            mFolders[1 + 2 * i] = KCleanPath(ExtractDirectory(urls[i]) + "/");
            mFolders[2 + 2 * i] = MediaFolderOf(urls[i]);
        }
    }

    /// The embedded-media folder is tried only when there is one; the others always.
    bool Tried(int i) const { return i > 0 || !mFolders[0].IsEmpty(); }
};

// The first file of the folder whose name begins with the pattern's file name, both case
// ignored, and whose extension passes the filter (null: any).
bool MatchInFolder(const KString& folder, const KString& pattern, const char* extension, KString& result)
{
    // A folder part in the pattern is carried over to the searched folder: "tex/wood" under "/p/"
    // lists "/p/tex" for names that begin with "wood".
    const KString patternFolder = ExtractDirectory(pattern);
    const KString searched = KFullPath(patternFolder != pattern ? MakeFullPath(folder, patternFolder) : folder);
    const KString name = ExtractFileName(pattern, true);
    KDir listing;
    // A folder that cannot be opened counts as one without a match, so the caller goes on to its
    // next folder.
    if (!listing.Open(searched))
        return false;
    for (; listing.HasEntry(); listing.Next()) {
        if (listing.GetType() == kDirEntryFolder)
            continue;
        const KString entry = listing.Name();
        // Cutting the entry to the length of the name makes this a prefix test: "wood" accepts
        // "Wood_01.png". An entry shorter than the name stays shorter and fails; an empty name
        // accepts every file.
        if (entry.Left(name.GetLen()).CompareNoCase(name) != 0)
            continue;
        if (extension && KString(listing.GetExt()).CompareNoCase(extension) != 0)
            continue;
        // Written on a match only; a failed search leaves the caller's text as it was.
        result = MakeFullPath(searched, entry);
        return true;
    }
    return false;
}

} // namespace

KZelXRefManager::KZelXRefManager() = default;

// The array holds plain pointers, so the projects must be freed here.
KZelXRefManager::~KZelXRefManager() { RemoveAllXRefProjects(); }

// Projects.

int KZelXRefManager::Find(const char* name) const
{
    const char* wanted = OrEmpty(name);
    for (int i = 0; i < mProjects.GetCount(); ++i) {
        if (std::strcmp(mProjects.GetAt(i)->mName.Buffer(), wanted) == 0)
            return i;
    }
    return -1;
}

bool KZelXRefManager::AddXRefProject(const char* name, const char* auxiliary, const char* url)
{
    if (!url)
        return false;
    // A known name reuses its project object, which therefore keeps its place in the search order;
    // a new name goes to the end.
    const int index = Find(name);
    KZelXRefProject* project = index >= 0 ? mProjects.GetAt(index) : ZelSdkAllocObject<KZelXRefProject>();
    if (!project)
        return false;
    project->mName = OrEmpty(name);
    project->mAuxiliary = OrEmpty(auxiliary);
    project->mUrl = KCleanPath(url);
    // Add runs for a new project only, since a replaced one is in the array already. When it
    // fails, nothing else owns the new object, so it is freed here.
    if (index < 0 && mProjects.Add(project) < 0) {
        ZelSdkFreeObject(project);
        return false;
    }
    return true;
}

bool KZelXRefManager::AddXRefProject(const char* name, const char* url) { return AddXRefProject(name, "", url); }

bool KZelXRefManager::AddXRefProject(KZelDocument* document)
{
    if (!document)
        return false;
    const KZelDocumentInfo* info = document->GetDocumentInfo();
    KString url = info ? info->EmbeddedUrl.Get() : KString();
    // The source document's media folder stands in only when no embedded folder is recorded; the
    // document's own URL plays no part here.
    if (url.IsEmpty() && info && !info->SrcDocumentUrl.Get().IsEmpty())
        url = MediaFolderOf(info->SrcDocumentUrl.Get());
    if (url.IsEmpty())
        return false;
    return AddXRefProject(document->GetName(), "", url);
}

bool KZelXRefManager::RemoveXRefProject(const char* name)
{
    const int index = Find(name);
    if (index < 0)
        return false;
    // RemoveAt hands back the pointer it takes out, and the manager, as its owner, frees it. Name
    // and URL pointers obtained from this project end with it.
    ZelSdkFreeObject(mProjects.RemoveAt(index));
    return true;
}

bool KZelXRefManager::RemoveAllXRefProjects()
{
    // The objects go first and the pointers after them; clearing the array alone would leak every
    // project.
    for (int i = 0; i < mProjects.GetCount(); ++i)
        ZelSdkFreeObject(mProjects.GetAt(i));
    mProjects.Clear();
    return true;
}

int KZelXRefManager::GetXRefProjectCount() const { return mProjects.GetCount(); }

const char* KZelXRefManager::GetXRefProjectName(int index) const
{
    return index >= 0 && index < mProjects.GetCount() ? mProjects.GetAt(index)->mName.Buffer() : nullptr;
}

const char* KZelXRefManager::GetXRefProjectUrl(int index) const
{
    return index >= 0 && index < mProjects.GetCount() ? mProjects.GetAt(index)->mUrl.Buffer() : nullptr;
}

// Find answers -1 for an unknown name, and the range check of the index overload turns that into
// null.
const char* KZelXRefManager::GetXRefProjectUrl(const char* name) const { return GetXRefProjectUrl(Find(name)); }

const char* KZelXRefManager::GetXRefProjectUrl(const char* name)
{
    // The cast picks the const overload; without it this method would call itself without end.
    return static_cast<const KZelXRefManager&>(*this).GetXRefProjectUrl(name);
}

bool KZelXRefManager::HasXRefProject(const char* name) const { return GetXRefProjectUrl(name) != nullptr; }

// URL lists.

int KZelXRefManager::GetUrlCount(const KString& text) { return text.GetTokenCount(kUrlSeparator); }

namespace {

KString UrlList(const KZelProperty& property)
{
    KString text;
    property.Get(&text, eZelTypeString);
    return text;
}

} // namespace

int KZelXRefManager::GetUrlCount(const KZelProperty& property) { return GetUrlCount(UrlList(property)); }

KString KZelXRefManager::GetUrl(const KZelProperty& property, int index)
{
    const KString list = UrlList(property);
    // The count leaves out empty tokens, as the token lookup does, so both number the URLs alike.
    if (index < 0 || index >= GetUrlCount(list))
        return KString();
    return KCleanPath(list.GetToken(index, kUrlSeparator));
}

bool KZelXRefManager::IsRelativeUrl(const KZelProperty& property, int index)
{
    return GetIsRelativePath(GetUrl(property, index));
}

// Resolution.

bool KZelXRefManager::UrlExist(const char* path) { return FileExist(path) || KDirectoryExist(path); }

bool KZelXRefManager::GetResolvedUrl(const char* url, KString& resolved) const
{
    if (!url)
        return false;
    // An absolute URL never reaches the projects. resolved is written even when the path does not
    // exist, so callers must go by the return value.
    if (!GetIsRelativePath(url)) {
        resolved = KCleanPath(url);
        return UrlExist(url);
    }
    for (int i = 0; i < mProjects.GetCount(); ++i) {
        // Existence is tested on the path as joined; cleaning is applied only to the hit that is
        // returned.
        const KString candidate = MakeFullPathNoClean(mProjects.GetAt(i)->mUrl, url);
        if (UrlExist(candidate)) {
            resolved = KCleanPath(candidate);
            return true;
        }
    }
    // A URL with a folder part is also sought by its bare file name in every project.
    const KString name = ExtractFileName(url, true);
    // The full relative URL has been through all projects before the bare name gets its turn:
    // "tex/wood.png" is tried under each folder, then "wood.png" under each. The recursion goes
    // one level deep, because a bare name equals its own file name and fails this test.
    if (!name.IsEmpty() && std::strcmp(name.Buffer(), url) != 0)
        return GetResolvedUrl(name, resolved);
    resolved = KCleanPath(url);
    return false;
}

bool KZelXRefManager::GetResolvedUrl(const char* url, KZelDocument* document, KString& resolved) const
{
    // Unlike the overload without a document, this one clears resolved for a null URL, so no
    // earlier result survives in it.
    if (!url || !*url) {
        resolved.Empty();
        return false;
    }
    const Candidates candidates(document);
    if (GetIsRelativePath(url)) {
        if (document) {
            for (int i = 0; i < kCandidateCount; ++i) {
                if (!candidates.Tried(i))
                    continue;
                const KString joined = MakeFullPathNoClean(candidates.mFolders[i], url);
                if (UrlExist(joined)) {
                    // Returned as joined, without the cleaning that a hit in a project gets.
                    resolved = joined;
                    return true;
                }
            }
        }
        return GetResolvedUrl(url, resolved);
    }
    // An absolute path that exists wins at once and is returned exactly as given.
    if (UrlExist(url)) {
        resolved = url;
        return true;
    }
    if (document) {
        // A document moved with its files: the missing path is sought where it lay relative to
        // the document's folders.
        const KString cleanedUrl = KCleanPath(url);
        for (int i = 0; i < kCandidateCount; ++i) {
            if (!candidates.Tried(i))
                continue;
            // For a document in "/p/", the missing "/p/tex/a.png" becomes "tex/a.png"; a project
            // at "/q" is then asked for "/q/tex/a.png" and, by the bare-name retry, for
            // "/q/a.png".
            const KString relative = zelsdk_2012_0::GetRelativePath(KCleanPath(candidates.mFolders[i]), cleanedUrl);
            if (GetResolvedUrl(relative, resolved))
                return true;
        }
    }
    // Each failed attempt above has left its own text in resolved, such as a bare file name, so
    // the URL asked for is put back.
    resolved = url;
    return false;
}

bool KZelXRefManager::GetResolvedUrl(const KZelProperty& property, int index, KString& resolved) const
{
    // A property without an object has no document, which leaves the projects alone to search. An
    // index out of range yields an empty URL, and the call below then fails with resolved emptied.
    const KZelObject* object = property.GetZelObject();
    return GetResolvedUrl(GetUrl(property, index), object ? object->GetDocument() : nullptr, resolved);
}

bool KZelXRefManager::GetFirstMatchingUrl(const char* path, const char* extension, const KZelDocument* document,
                                          KString& result) const
{
    if (!path)
        return false;
    // Steps over one dot, so ".png" and "png" filter alike; "." becomes the empty filter.
    if (extension && *extension == '.')
        ++extension;
    if (!GetIsRelativePath(path))
        return MatchInFolder(ExtractDirectory(path), ExtractFileName(path, true), extension, result);
    // The info is checked here because the candidates of a document without it are all empty, and
    // four of the five slots are searched even when empty.
    if (document && document->GetDocumentInfo()) {
        const Candidates candidates(document);
        for (int i = 0; i < kCandidateCount; ++i) {
            if (candidates.Tried(i) && MatchInFolder(candidates.mFolders[i], path, extension, result))
                return true;
        }
    }
    for (int i = 0; i < mProjects.GetCount(); ++i) {
        if (MatchInFolder(mProjects.GetAt(i)->mUrl, path, extension, result))
            return true;
    }
    return false;
}

} // namespace zelsdk_2012_0
