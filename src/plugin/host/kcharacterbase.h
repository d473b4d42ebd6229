#ifndef ZEL_PLUGIN_HOST_KCHARACTERBASE_H
#define ZEL_PLUGIN_HOST_KCHARACTERBASE_H
// Internal: not part of the interface.

#include <memory>
#include <vector>

class KCharacter;
class KSkeletonNode;

/// The filters a character solver applies; the character base's own.
class KFilterSetBase
{
public:
    virtual ~KFilterSetBase() = default;
};

class KCharacterBase;

/// The control set of a character base: made ready by Init.
class KControlSet
{
public:
    void Init(KCharacterBase*) { mInitialised = true; }
    bool IsInitialised() const { return mInitialised; }

private:
    bool mInitialised = false;
};

/// The host's character-evaluation record: the links of a character (kept in a host
/// KCharacter, owned when made alone, else the host character it is embedded in), its skeleton
/// nodes, filter set, control set and the state index table of the solver.
class KCharacterBase
{
public:
    /// A record with a character of its own.
    KCharacterBase();
    /// The record embedded in a host character (not owned).
    explicit KCharacterBase(KCharacter* character);
    virtual ~KCharacterBase();
    KCharacterBase(const KCharacterBase&) = delete;
    KCharacterBase& operator=(const KCharacterBase&) = delete;

    /// The first virtual operation: prepares the solver once the links are in.
    virtual void Initialize() { mInitialised = true; }
    bool IsInitialised() const { return mInitialised; }

    KCharacter* GetCharacter() const { return mCharacter; }
    /// The skeleton nodes in walk order (the iterator's GetFirst, GetNext).
    const std::vector<KSkeletonNode*>& GetSkeletonNodes() const { return mSkeletonNodes; }
    /// The solver's state records, one per skeleton index in use.
    void InitStateIndexTable();
    int GetStateRecordCount() const { return mStateRecordCount; }

    KFilterSetBase* mFilterSet = nullptr;
    bool mCharacterize = false;
    /// 0 none, 1 "FK IK", 2 "IK Only".
    int mControlSetType = 0;
    KControlSet mControlSet;

private:
    friend class KCharacterSkeleton;
    KCharacter* mCharacter;
    bool mOwnsCharacter;
    bool mInitialised = false;
    std::vector<KSkeletonNode*> mSkeletonNodes;
    int mStateRecordCount = 0;
};

/// The skeleton operations of a character base.
class KCharacterSkeleton
{
public:
    /// Builds the skeleton from the character's set links (one node per set link, skeleton
    /// indices counted from 0 in link order) unless the character has one; lists its nodes.
    static void SetHierarchy(KCharacterBase* base);
    static void InitLimits(KCharacterBase*) {}
};

/// One record of a character state: the global matrix of a skeleton node.
struct KCharacterStateRecord
{
    double mGlobal[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

/// A state of the character solver: its records, optionally reached through an index map.
struct KCharacterState
{
    KCharacterBase* mCharacter = nullptr;
    std::vector<KCharacterStateRecord> mRecords;
    /// Skeleton index to record; empty means records by skeleton index; -1 the spare record.
    std::vector<int> mIndexMap;
    KCharacterStateRecord mSpare;
};

#endif
