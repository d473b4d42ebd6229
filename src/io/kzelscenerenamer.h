#ifndef ZEL_IO_KZELSCENERENAMER_H
#define ZEL_IO_KZELSCENERENAMER_H

#include "core/kstring.h"

namespace zelsdk_2012_0 {

class KZelRenamingStrategy;
class KZelScene;

/// Renames the objects of a scene for a file format, or back from one.
class KZelSceneRenamer
{
public:
    /// Which conversion a renaming applies; exporters hand it to their writer.
    enum ERenamingMode : int
    {
        eRenamingMode0 = 0,
        eRenamingMode1 = 1,
        eRenamingMode2 = 2,
        eRenamingMode3 = 3,
        eRenamingMode4 = 4,
        eRenamingMode5 = 5,
        eRenamingMode6 = 6,
        eRenamingMode7 = 7,
        eRenamingMode8 = 8,
        eRenamingMode9 = 9,
        eRenamingMode10 = 10,
        eRenamingMode11 = 11,
        eRenamingMode12 = 12,
        eRenamingMode13 = 13,
        eRenamingMode14 = 14,
        eRenamingMode15 = 15,
        eRenamingMode16 = 16,
        eRenamingMode17 = 17
    };

    /// The scene is not owned.
    explicit KZelSceneRenamer(KZelScene* scene);
    virtual ~KZelSceneRenamer() {}

    /// Renames the nodes, node attributes, poses, global settings, materials, textures,
    /// videos, deformers, sub-deformers and constraints of the scene (names made unique
    /// within each class), then the namespaces of the node tree. Modes without a conversion
    /// (0, 5, 8, 9, 14, 15 and values outside 1 to 17) change nothing.
    void RenameFor(ERenamingMode mode);

private:
    /// The unused flag has no effect. Without memory for the strategy the scene stays as it
    /// is.
    void ResolveNameClashing(bool fromNative, bool unused, bool caseSensitive, bool replaceNonAlphaNum,
                             bool firstNotNum, KString inSymbol, KString outSymbol, bool renameUnparentedNameSpaces,
                             bool removeNameSpaceClashMarks);

    KZelRenamingStrategy* mStrategy; ///< only while ResolveNameClashing runs
    KZelScene* mScene;
};

} // namespace zelsdk_2012_0

#endif
