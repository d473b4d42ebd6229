#ifndef ZEL_COMPONENTS_VQCACHE_VQFILENAME_H
#define ZEL_COMPONENTS_VQCACHE_VQFILENAME_H

#include "components/vqCache/vqstring.h"
#include "core/kdynarray.h"

#include <cstdint>

namespace zelsdk_2012_0 {
namespace vqOS {

/// The cache library's path: one normalized path, split on demand into volume, directory,
/// name, base name and extension. '/' separates; '\' from paths written elsewhere becomes '/'.
/// A path is absolute when it starts with '/', with a "//server" prefix or with a drive such
/// as "C:/". Paths reach the system as the UTF-8 form of their text.
class Filename
{
public:
    static constexpr wchar_t Separator = L'/';
    /// The longest path the system takes, in bytes of its UTF-8 form with the terminator.
    static constexpr uint32_t MaxPathLength = 4096;

    Filename();
    /// Copies the path as it is; the copy's separator is Separator.
    Filename(const Filename& other);
    Filename(const vqString::IString& path, wchar_t separator = Separator);
    /// The text is read in the locale encoding.
    Filename(const vqString::CString& text, wchar_t separator = Separator);
    Filename(const char* text, wchar_t separator = Separator);
    /// The path Join(folder, name).
    Filename(const vqString::IString& folder, const vqString::IString& name);
    Filename(const Filename& folder, const Filename& name);
    virtual ~Filename();

    /// Takes the other's separator and path as they are.
    Filename& operator=(const Filename& other);
    Filename& operator=(const vqString::IString& path);
    /// The path normalized with this file name's separator.
    void SetPath(const vqString::IString& path);

    const vqString::IString& Path() const { return mPath; }
    const vqString::IString& Volume() const;
    /// Everything before the last component, volume included.
    const vqString::IString& Directory() const;
    const vqString::IString& Name() const;
    const vqString::IString& BaseName() const;
    /// The text after the last dot of the name, without the dot.
    const vqString::IString& Extension() const;
    /// The five parts in the order volume, directory, name, base name, extension.
    KDynArray Components() const;

    bool IsAbsolute() const;
    bool SetAsCurrentDirectory() const;
    /// Creates the folder (one level); false when it exists already or the system refuses.
    bool MakeDirectory() const;
    /// The path becomes the process's current folder; the separator becomes Separator.
    void SetToCurrentDirectory();

    /// folder + separator + name, the separators collapsed, trailing ones stripped and "/../"
    /// resolved; '\' is left as it is. An empty folder or a bare drive ("C:") takes the name
    /// without separator.
    static vqString::IString Join(const vqString::IString& folder, const vqString::IString& name);
    static vqString::IString Join(const vqString::IString& a, const vqString::IString& b, const vqString::IString& c);
    static vqString::IString Join(const vqString::IString& a, const vqString::IString& b, const vqString::IString& c,
                                  const vqString::IString& d);

    // The normalization, step by step.
    static vqString::IString Normalize(const vqString::IString& text, wchar_t separator);
    /// Runs of separators shrink to one; a leading pair (a server prefix) stays.
    static void CollapseSeparators(vqString::IString& text, wchar_t separator);
    /// Trailing separators go; a drive root, a bare server root and a lone separator stay.
    static void StripTrailingSeparators(vqString::IString& text, wchar_t separator);
    /// Resolves every separator-".."-separator; a trailing ".." and a path starting with ".."
    /// stay as they are.
    static void ResolveParents(vqString::IString& text, wchar_t separator);

    // Narrow paths, read in the locale encoding; the part comes back in the locale encoding.
    static vqString::CString GetVolume(const char* path);
    static vqString::CString GetDirectory(const char* path);
    static vqString::CString GetName(const char* path);
    static vqString::CString GetBaseName(const char* path);
    static vqString::CString GetExtension(const char* path);
    static bool MakeDirectory(const char* path);
    static vqString::CString JoinPaths(const char* folder, const char* name);
    /// The index of the last c in the text; npos when absent or for null text.
    static uint32_t LastIndexOf(wchar_t c, const wchar_t* text);

private:
    struct Parts;
    void DropParts();
    const Parts& Parsed() const;

    wchar_t mSeparator;
    vqString::IString mPath;
    mutable Parts* mParts;
};

} // namespace vqOS
} // namespace zelsdk_2012_0

#endif
