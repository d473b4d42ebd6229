#ifndef ZEL_SCENE_KNAME_H
#define ZEL_SCENE_KNAME_H

#include "core/karraytemplate.h"
#include "core/kstring.h"

namespace zelsdk_2012_0 {

/// An object's name in the forms renaming needs: the name it was created or read with
/// (initial), the name it has now (current), its parent's name and a namespace. Getters
/// answer the string's buffer, valid until that string changes.
class KName
{
public:
    explicit KName(const char* name = "");
    /// Copies the initial and current names; parent name and namespace start empty.
    KName(const KName& other);
    /// Copies the initial and current names only.
    KName& operator=(const KName& other);

    const char* GetInitialName() const { return mInitialName.Buffer(); }
    /// Sets the current name too.
    void SetInitialName(const char* name);
    const char* GetCurrentName() const { return mCurrentName.Buffer(); }
    void SetCurrentName(const char* name) { mCurrentName = name; }
    const char* GetParentName() const { return mParentName.Buffer(); }
    void SetParentName(const char* name) { mParentName = name; }
    const char* GetNameSpace() const { return mNameSpace.Buffer(); }
    void SetNameSpace(const char* nameSpace) { mNameSpace = nameSpace; }
    /// True while the current name still is the initial one.
    bool IsRenamed() const { return mCurrentName == mInitialName; }

    /// The namespace's parts, innermost first, each a new KString allocated through the
    /// allocation hooks that the caller destroys and frees. Empty for an empty namespace.
    KArrayTemplate<KString*> GetNameSpaceArray(char separator) const;

private:
    // The current name first: an object keeps its class beside it, for walks that read both.
    KString mCurrentName;
    KString mInitialName;
    KString mParentName;
    KString mNameSpace;
};

} // namespace zelsdk_2012_0

#endif
