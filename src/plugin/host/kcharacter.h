#ifndef ZEL_PLUGIN_HOST_KCHARACTER_H
#define ZEL_PLUGIN_HOST_KCHARACTER_H
// Internal: not part of the interface.

#include "plugin/host/kgematrix.h"
#include "plugin/host/kobject.h"

#include <cstdint>
#include <memory>
#include <vector>

class KCharacterManager;
class KControlSetPlug;
class KModel;

/// The host's limits of a character link's rotation.
class KAMLimit
{
public:
    void SetMin(double x, double y, double z) { mMin[0] = x, mMin[1] = y, mMin[2] = z; }
    void SetMax(double x, double y, double z) { mMax[0] = x, mMax[1] = y, mMax[2] = z; }
    void GetMin(double v[3]) const { v[0] = mMin[0], v[1] = mMin[1], v[2] = mMin[2]; }
    void GetMax(double v[3]) const { v[0] = mMax[0], v[1] = mMax[1], v[2] = mMax[2]; }

private:
    double mMin[3] = {0, 0, 0};
    double mMax[3] = {0, 0, 0};
};

/// The host's rotation space of a character link: pre- and post-rotation matrices, each the
/// one shared identity until set, an order and an axis length.
class KAMRotationSpace
{
public:
    static const KgeAMatrix gIdentity;
    KAMRotationSpace() = default;
    KAMRotationSpace(const KAMRotationSpace& other) { *this = other; }
    KAMRotationSpace& operator=(const KAMRotationSpace& other);
    /// The matrix of X-Y-Z Euler angles in degrees.
    void SetPreRM(const double angles[3]);
    void SetPostRM(const double angles[3]);
    /// The shared identity until set.
    const KgeAMatrix* GetPreRM() const { return mPre ? &mPreMatrix : &gIdentity; }
    const KgeAMatrix* GetPostRM() const { return mPost ? &mPostMatrix : &gIdentity; }
    int mRotationOrder = 0;
    float mAxisLength = 1.0f;

private:
    bool mPre = false;
    bool mPost = false;
    KgeAMatrix mPreMatrix;
    KgeAMatrix mPostMatrix;
};

/// A node of the host's character skeleton: its code tells its kind (thousands) and its
/// position in that kind (the rest); its id word (low 10 bits: the node's id); the link it
/// stands for (type 0 and index 0: the reference link; type t > 0: position index of link row
/// t - 1); its children, owned.
class KSkeletonNode
{
public:
    explicit KSkeletonNode(short code = 0, const char* name = "") : mCode(code), mName(name) {}
    ~KSkeletonNode();
    KSkeletonNode(const KSkeletonNode&) = delete;
    KSkeletonNode& operator=(const KSkeletonNode&) = delete;
    short GetCode() const { return mCode; }
    void SetCode(short code) { mCode = code; }
    const char* GetName() const { return mName.Buffer(); }
    uint32_t GetIdWord() const { return mIdWord; }
    void SetIdWord(uint32_t word) { mIdWord = word; }
    int GetNodeType() const { return mLinkType; }
    int GetNodeIndex() const { return mLinkIndex; }
    void SetLink(int type, int index) { mLinkType = type, mLinkIndex = index; }
    /// Takes the child over.
    KSkeletonNode* AddChild(KSkeletonNode* child);
    int GetChildCount() const { return static_cast<int>(mChildren.size()); }
    KSkeletonNode* GetChild(int index) const { return mChildren[index]; }

private:
    short mCode;
    KString mName;
    uint32_t mIdWord = 0;
    int mLinkType = 0;
    int mLinkIndex = 0;
    std::vector<KSkeletonNode*> mChildren;
};

/// Bits of a character link's flag word.
enum ECharacterLinkFlag : uint32_t
{
    kLinkRotationSpace = 0x01,
    kLinkMinX = 0x02,
    kLinkMinY = 0x04,
    kLinkMinZ = 0x08,
    kLinkMaxX = 0x10,
    kLinkMaxY = 0x20,
    kLinkMaxZ = 0x40,
};

/// What the host keeps of one character element: the offsets (rotations as matrices), the
/// rotation space and limits, the model of the element and its skeleton node id.
struct KCharacterLink2Zel
{
    double mTOffset[3] = {0, 0, 0};
    KgeAMatrix mROffset;
    double mSOffset[3] = {1, 1, 1};
    KgeAMatrix mParentROffset;
    KAMRotationSpace mRotationSpace;
    uint32_t mFlags = 0;
    KAMLimit mLimit;
    HdlKPlug mModel;
    int mSkeletonNodeId = -1;
    bool mActive = false;
    bool mSet = false;

    KModel* GetModel() const;
};

/// A host character: the rig that binds a skeleton to the host's character solver.
/// A solver of the host's characters; its version is what files call "GyrVersion".
class KCharacterSolver
{
public:
    explicit KCharacterSolver(double version) : mVersion(version) {}
    virtual ~KCharacterSolver() = default;
    virtual double GetVersion() const { return mVersion; }

private:
    double mVersion;
};

class KCharacter : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KObject::KObject;

    /// The groups of models a character holds.
    enum EPart
    {
        eSkeleton,
        eControlRig,
        eExtensions,
    };
    /// Where the character takes its motion from.
    enum EInputType
    {
        eInputStance = 0,
        eInputCharacter = 1,
        eInputControlRig = 2,
    };

    /// Adds a model (not owned) to a group.
    void AddModel(KModel* model, EPart part);
    /// The group's models that still exist, in the order added.
    std::vector<KModel*> GetModels(EPart part) const;

    int GetInputType() const { return mInputType; }
    void SetInputType(int type) { mInputType = type; }
    /// Whether the character follows its input.
    bool GetActiveInput() const { return mActiveInput; }
    void SetActiveInput(bool active) { mActiveInput = active; }

    // Links: one reference link and a row of link records per character group (the row
    // sizes of the plug-in's load-time statics), and optionally a template name per record.
    /// Rows 0 to 15; null outside.
    std::vector<KCharacterLink2Zel>* GetLinkRow(int row);
    KCharacterLink2Zel& GetReferenceLink() { return mReferenceLink; }
    /// Makes the name records (empty names), one per link.
    void CreateNameRecords();
    bool HasNameRecords() const { return mHasNames; }
    /// Null without name records or outside the row.
    KString* GetNameRecord(int row, int position);
    /// The link a skeleton node stands for: type 0 with index 0 the reference link, else
    /// position index of row type - 1; null outside.
    KCharacterLink2Zel* GetLink(int type, int index);
    /// The root of the character's skeleton, owned; null until set.
    KSkeletonNode* GetSkeletonRoot() const { return mSkeleton.get(); }
    void SetSkeletonRoot(KSkeletonNode* root) { mSkeleton.reset(root); }
    // What a character load uses.
    /// The objects the character takes its input from, in order (weak).
    void InputClear() { mInputs.clear(); }
    void InputInsert(KObject* object, int position);
    int InputGetCount() const { return static_cast<int>(mInputs.size()); }
    /// Null outside 0 to count - 1 and once the object is gone.
    KObject* InputGet(int index) const;
    /// The control-set plug; null until made.
    KControlSetPlug* GetControlSetPlug() const { return mControlSetPlug.get(); }
    void CreateControlSetPlug();
    /// Puts the character's state to its control set, adjusts its posture, posts the candidate
    /// state: each counted.
    void DefaultToControlSet() { ++mSettles[0]; }
    void AdjustPosture() { ++mSettles[1]; }
    void PostCandidateState() { ++mSettles[2]; }
    int GetSettleCount(int step) const { return step >= 0 && step < 3 ? mSettles[step] : 0; }
    /// The character's solver; null when it has none.
    KCharacterSolver* GetSolver() const { return mSolver.get(); }
    void SetSolver(std::shared_ptr<KCharacterSolver> solver) { mSolver = std::move(solver); }
    bool mSolverEnabled = false;
    bool mCharacterize = false;
    bool mLockXForm = false;
    bool mLockPick = false;
    bool mActive = false;
    // The character's inputs and its plotting flag (host/kactor.h shows them).
    HdlKPlug mInputActor;
    HdlKPlug mInputCharacter;
    bool mPlotting = false;

private:
    void SizeRows();
    KCharacterLink2Zel mReferenceLink;
    std::vector<KCharacterLink2Zel> mRows[16];
    std::vector<KString> mNames[16];
    bool mHasNames = false;
    bool mRowsSized = false;
    std::unique_ptr<KSkeletonNode> mSkeleton;

    std::vector<HdlKPlug> mModels[3];
    int mInputType = eInputStance;
    bool mActiveInput = false;
    std::vector<HdlKPlug> mInputs;
    std::shared_ptr<KControlSetPlug> mControlSetPlug;
    std::shared_ptr<KCharacterSolver> mSolver;
    int mSettles[3] = {0, 0, 0};

public:
    /// The character-evaluation record embedded in the character, made on first request.
    class KCharacterBase* GetCharacterBase();

private:
    std::shared_ptr<class KCharacterBase> mCharacterBase;
};

/// Selects (or deselects) the character's models of the groups asked for.
void SelectCharacterModels(bool select, KCharacter* character, bool skeleton, bool controlRig, bool extensions);

// What a load asks of a character beyond its links.
/// The character's solver name, a text property made on first request ("SolverName").
KProperty* KCharacter_GetSolverNameProperty(KCharacter* character);
/// Tells the character's solver that the characterize switch changed; counted per character.
void KCharacter_NotifyCharacterize(KCharacter* character);
int KCharacter_GetCharacterizeNoticeCount(const KCharacter* character);
/// The end of a character's retrieval (older: a file written before the current layout);
/// noted per character.
void KCharacter_ZelRetrieveCleanUp(KCharacter* character, bool older);
/// -1 before any clean-up, else 1 for an older file, 0 for a current one.
int KCharacter_GetRetrieveCleanUp(const KCharacter* character);
/// Forgets the notices and clean-ups of every character (KHost_Reset).
void KCharacter_ResetLoadStates();

/// The character manager (KCharacterManager, kactor.h) that makes the characters of the main
/// scene: the one KCharacter_GetBaseManager answers.
KCharacterManager* KCharacter_GetManager();
/// A character for an entity other than the main scene.
KCharacter* KCharacterWithPropertiesCreate(const char* name);

#endif
