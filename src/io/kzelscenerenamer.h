#ifndef ZEL_IO_KZELSCENERENAMER_H
#define ZEL_IO_KZELSCENERENAMER_H

namespace zelsdk_2012_0 {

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
};

} // namespace zelsdk_2012_0

#endif
