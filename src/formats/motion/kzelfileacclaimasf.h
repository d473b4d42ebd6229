#ifndef ZEL_FORMATS_MOTION_KZELFILEACCLAIMASF_H
#define ZEL_FORMATS_MOTION_KZELFILEACCLAIMASF_H

#include "formats/motion/kzeltextfile.h"

namespace zelsdk_2012_0 {

class KZelAsfNode;
class KZelAsfScene;

/// The Acclaim skeleton file: units, a root, bone blocks and their hierarchy. Reads a file
/// into a skeleton and prints a skeleton; the skeleton is bound for one call only.
class KZelFileAcclaimAsf : public KZelTextFile
{
public:
    explicit KZelFileAcclaimAsf(bool report);
    ~KZelFileAcclaimAsf() override;

    /// Fills the skeleton from the open file, then resolves its rest values and, when asked,
    /// removes the bones without dofs. False on a message of error kind, on a file without
    /// a root, and on a file that ends in a section that must be followed by another; the
    /// bones read so far stay in the skeleton.
    bool Read(KZelAsfScene* scene, bool removeDummies, bool tInOffset, bool rInPreRotation);
    /// Prints the whole file.
    void Write(KZelAsfScene* scene);

    // Section readers: called just behind the section keyword, they answer true on the next
    // section keyword and false at the end of the file, except where said.
    bool ReadVersion();
    /// False also when no name follows.
    bool ReadName();
    bool ReadUnits();
    bool ReadDocumentation();
    bool ReadRoot();
    bool ReadBoneData();
    /// At a "begin" line: one bone block, appended to the root. False on an error.
    bool ReadBone();
    /// True at the end of the file too.
    bool ReadHierarchy();
    /// Always true.
    bool ParseSkin();

    void WriteRoot();
    void WriteBoneData();
    void WriteBone(KZelAsfNode* bone, int& id);
    void WriteHierarchy();
    void WriteFamily(KZelAsfNode* bone);
    void WriteHierarchyRecursive(KZelAsfNode* bone);

    static const char* const smType;
    static const char* const smDel;
    static const char* const smCom;
    static KToken smMain[];
    static KToken smUnits[];
    static KToken smRoot[];
    static KToken smGroup[];
    static KToken smBoneData[];
    static KToken smAngle[];
    static KToken smAxis[];
    static KToken smOrder[];
    static KToken smDof[];

private:
    /// Whether the current line starts with ':' after the delimiters.
    bool AtSection();
    /// Next lines up to a section keyword; false at the end of the file.
    bool SkipToSection();
    /// The lines of a ":units" section from the current one on.
    bool ReadUnitLines();
    /// The axis token at the position as an order code; -1 when it is none.
    int ReadAxisOrder();
    /// The dof tokens at the position into the bone's list; false, with a message, for more
    /// than it holds.
    bool ReadDofList(KZelAsfNode* bone, KToken* tokens, bool lengthToken);
    bool ReadLimits(KZelAsfNode* bone);
    bool ReadHierarchyLine();

    KZelAsfScene* mScene = nullptr;
};

} // namespace zelsdk_2012_0

#endif
