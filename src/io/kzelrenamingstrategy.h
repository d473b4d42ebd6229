#ifndef ZEL_IO_KZELRENAMINGSTRATEGY_H
#define ZEL_IO_KZELRENAMINGSTRATEGY_H

#include "core/karraytemplate.h"
#include "core/kstring.h"

namespace zelsdk_2012_0 {

class KName;
class KZelNameRegistry;
class KZelNode;

/// Renames one name at a time.
class KRenamingStrategy
{
public:
    virtual ~KRenamingStrategy() {}
    virtual void Clear() = 0;
    /// True when the name was changed.
    virtual bool Rename(KName& name) = 0;
    /// A new strategy of the same kind, or null; release it with ZelSdkFreeObject.
    virtual KRenamingStrategy* Clone() = 0;
};

/// Makes repeated names unique by appending a count directly: 'Arm', 'Arm', 'Arm' become
/// 'Arm', 'Arm1', 'Arm2'. Only names as they came in are remembered, so a later 'Arm1' is
/// not changed.
class KNumberRenamingStrategy : public KRenamingStrategy
{
public:
    KNumberRenamingStrategy();
    ~KNumberRenamingStrategy() override;
    KNumberRenamingStrategy(const KNumberRenamingStrategy&) = delete;
    KNumberRenamingStrategy& operator=(const KNumberRenamingStrategy&) = delete;

    /// Forgets every name.
    void Clear() override;
    bool Rename(KName& name) override;
    /// A new, empty strategy from ZelSdkMalloc, or null when memory runs out.
    KRenamingStrategy* Clone() override;

private:
    KZelNameRegistry* mNameList; ///< null when it could not be allocated: nothing is remembered
};

/// Converts names between the native scene file and another application. Towards the
/// native file it swaps namespace separators, replaces characters and keeps names apart
/// with the marks "_ncl1_" (a repetition) and "_ncl2_" (a letter-case variant); back from
/// it, it removes those marks and restores the letter case. Namespaces that unrelated
/// subtrees share are marked "_NSclash" and the mark is removed again on the way in.
class KZelRenamingStrategy : public KRenamingStrategy
{
public:
    enum EMode { eToZEL = 0, eFromZEL = 1 };
    /// Which tests a rename towards the native file applies.
    enum EClashType { eSolveAllClashes = 0, eSolveDuplicateClashes = 1, eSolveCaseClashes = 2 };

    /// The flag is kept; no rule depends on it.
    KZelRenamingStrategy(EMode mode, bool flag);
    ~KZelRenamingStrategy() override;
    KZelRenamingStrategy(const KZelRenamingStrategy&) = delete;
    KZelRenamingStrategy& operator=(const KZelRenamingStrategy&) = delete;

    /// Does nothing; the registry stays.
    void Clear() override {}
    /// RenameToZEL for the mode eToZEL, else RenameFromZEL.
    bool Rename(KName& name) override;
    /// Null: a strategy is made for one job.
    KRenamingStrategy* Clone() override { return nullptr; }

    /// The namespace that the last rename from the native file split off.
    virtual char* GetNameSpace();
    virtual void SetInNameSpaceSymbol(KString symbol);
    /// Only its first character splits names into namespace and name.
    virtual void SetOutNameSpaceSymbol(KString symbol);
    /// True: no letter-case test.
    virtual void SetCaseSensibility(bool caseSensitive);
    virtual void SetReplaceNonAlphaNum(bool replace);
    /// True: a name that begins with a digit gets a leading "_".
    virtual void SetFirstNotNum(bool firstNotNum);
    /// Marks "_NSclash" and a count on every later subtree that introduces a namespace an
    /// earlier one introduced, in the subtree of the node (pre-order). Top starts and ends
    /// a walk with an empty list of namespaces. Always false.
    virtual bool RenameUnparentNameSpace(KZelNode* node, bool top);
    /// Removes the "_NSclash" marks in the subtree of the node. Always false.
    virtual bool RemoveImportNameSpaceClash(KZelNode* node);
    /// Appends each namespace part of the node's ancestors that the list does not hold, the
    /// nearest ancestor's first, as new KStrings from ZelSdkMalloc that the caller releases
    /// with ZelSdkFreeObject.
    virtual void GetParentsNameSpaceList(KZelNode* node, KArrayTemplate<KString*>& list);
    /// Replaces the namespace part oldText by newText in the names of the node and of its
    /// whole subtree and sets their namespaces from their names. Always false.
    virtual bool PropagateNameSpaceChange(KZelNode* node, KString oldText, KString newText);

    /// Empties the registry when the type changes.
    void SetClashSoverType(EClashType type);

    /// The name after its first "::" (the whole name without one), cut to 255 characters. The
    /// text lives in a buffer of the calling thread, valid until that thread's next call.
    static char* NoPrefixName(const KString& name);
    /// The same; null counts as the empty name.
    static char* NoPrefixName(const char* name);

protected:
    /// True when a "_ncl1_" or "_ncl2_" mark was added.
    virtual bool RenameToZEL(KName& name);
    /// True when such a mark was removed.
    virtual bool RenameFromZEL(KName& name);
    // The same on a text the caller keeps, so that renaming many objects reuses one buffer;
    // the namespace is given only when the rename gives the name one.
    bool RenameTextToZEL(KString& current, KString& nameSpace, bool& nameSpaceGiven);
    bool RenameTextFromZEL(KString& current, KString& nameSpace, bool& nameSpaceGiven);
    /// Replaces every byte that is not an ASCII letter or digit, nor the separator, by the
    /// first character of the replacement. Without keepNameSpace the text after the last
    /// separator is replaced and the namespace before it is kept apart (GetNameSpace).
    virtual KString& ReplaceNonAlphaNum(KString& text, const char* replacement, bool keepNameSpace);

private:
    friend class KZelSceneRenamer;

    using RenameText = bool (KZelRenamingStrategy::*)(KString&, KString&, bool&);
    /// Renames the name's text by the given rename and sets what it gives.
    bool RenameName(KName& name, RenameText rename);
    char Separator() const;
    /// The in-symbol swapped for the out-symbol throughout.
    void SwapSymbols(KString& text) const;
    void WalkUnparentedNameSpaces(KZelNode* start);
    /// The node's name with one namespace part replaced, its namespace set from the name.
    void ReplaceNameSpacePart(KZelNode* node, const KString& oldText, const KString& newText) const;
    void SetNameAndNameSpace(KZelNode* node, const KString& name) const;

    EMode mMode;
    EClashType mClashType;
    KZelNameRegistry* mNameSet; ///< null when it could not be allocated: no clashes are seen
    KZelNameRegistry* mNameSpaceList; ///< null when it could not be allocated: no namespace clashes
    bool mFlag;
    bool mCaseSensibility;
    bool mReplaceNonAlphaNum;
    bool mFirstNotNum;
    KString mNameSpace;
    KString mInNameSpaceSymbol;
    KString mOutNameSpaceSymbol;
};

} // namespace zelsdk_2012_0

#endif
