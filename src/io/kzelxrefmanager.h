#ifndef ZEL_IO_KZELXREFMANAGER_H
#define ZEL_IO_KZELXREFMANAGER_H

#include "core/karraytemplate.h"
#include "core/kstring.h"

namespace zelsdk_2012_0 {

class KZelDocument;
class KZelProperty;

/// One named folder in which relative URLs are sought.
struct KZelXRefProject
{
    KString mName;
    /// Kept for whoever added the project; nothing reads it back.
    KString mAuxiliary;
    /// The folder, cleaned.
    KString mUrl;
};

/// Turns the URLs that objects keep in their properties ("|"-separated lists in properties of
/// the data type DTXRefUrl) into paths of files and folders that exist: against the folders
/// of a document (its embedded-media folder, its own folder and media folder, those of its
/// source document) and an ordered list of named projects, each a folder. Every manager holds
/// one, created empty. Nothing here creates a file or reports an error: the searches only test
/// what exists, afresh on every call, and answer false or null.
class KZelXRefManager
{
public:
    /// Well-known project names for applications; the manager never creates these projects.
    /// The field engine extracts embedded media under the first, else under the second.
    static const char* sEmbeddedFileProject;
    static const char* sTemporaryFileProject;
    static const char* sConfigurationProject;
    static const char* sLocalizationProject;

    KZelXRefManager();
    virtual ~KZelXRefManager();

    KZelXRefManager(const KZelXRefManager&) = delete;
    KZelXRefManager& operator=(const KZelXRefManager&) = delete;

    // Projects. Names compare byte for byte (null as the empty name); each name is held once.

    /// Replaces the project of that name in place, else appends one; the URL is stored cleaned.
    /// False only for a null URL or when memory runs out.
    bool AddXRefProject(const char* name, const char* auxiliary, const char* url);
    bool AddXRefProject(const char* name, const char* url);
    /// The document's embedded-media folder ("DocumentEmbeddedUrl", else the source document's
    /// media folder) under the document's name; false when it has neither.
    bool AddXRefProject(KZelDocument* document);
    /// False when no project has that name.
    bool RemoveXRefProject(const char* name);
    bool RemoveAllXRefProjects();
    int GetXRefProjectCount() const;
    /// Null out of range.
    const char* GetXRefProjectName(int index) const;
    const char* GetXRefProjectUrl(int index) const;
    /// Null when no project has that name.
    const char* GetXRefProjectUrl(const char* name) const;
    const char* GetXRefProjectUrl(const char* name);
    bool HasXRefProject(const char* name) const;

    // URL lists: tokens between "|", empty ones skipped ("a||b" holds two, "|" none).

    static int GetUrlCount(const KString& text);
    static int GetUrlCount(const KZelProperty& property);
    /// The URL at index, cleaned; empty out of range.
    static KString GetUrl(const KZelProperty& property, int index);
    static bool IsRelativeUrl(const KZelProperty& property, int index);

    // Resolution.

    /// An absolute URL as it is; a relative one in each project folder in order, then its bare
    /// file name in each. resolved gets the cleaned path found; when nothing is found, the
    /// cleaned URL (the bare file name of a relative one). Null: false, resolved untouched.
    bool GetResolvedUrl(const char* url, KString& resolved) const;
    /// A relative URL in the document's folders first, as joined; an absolute one that is
    /// missing, relative to each of them in the projects. Then the projects. A null or empty
    /// URL: false and resolved empty.
    bool GetResolvedUrl(const char* url, KZelDocument* document, KString& resolved) const;
    /// The URL at index of the property, in the document of the property's object.
    bool GetResolvedUrl(const KZelProperty& property, int index, KString& resolved) const;
    /// The first file (never a folder) whose name begins with the file name of path (case
    /// ignored) and, unless extension is null, has that extension (one leading "." ignored; the
    /// empty one: no extension). A relative path is sought in the document's folders, then in
    /// the projects; an absolute one in its own folder.
    bool GetFirstMatchingUrl(const char* path, const char* extension, const KZelDocument* document,
                             KString& result) const;

private:
    static bool UrlExist(const char* path);
    int Find(const char* name) const;

    KArrayTemplate<KZelXRefProject*> mProjects;
};

} // namespace zelsdk_2012_0

#endif
