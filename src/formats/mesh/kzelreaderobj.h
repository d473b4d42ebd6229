#ifndef ZEL_FORMATS_MESH_KZELREADEROBJ_H
#define ZEL_FORMATS_MESH_KZELREADEROBJ_H

#include "core/kstring.h"
#include "io/kzelreader.h"

namespace zelsdk_2012_0 {

class KZelFile;

/// Reads an OBJ geometry file with the material libraries it names into a scene: polygon
/// groups become meshes (group names compared without regard to case) whose control points
/// are the vertices from the lowest to the highest their faces use, rational B-spline
/// surfaces NURBS, and the materials "usemtl" selects surface materials with the file
/// texture of their "map_Kd". A vertex of six numbers carries a colour, which its meshes hold
/// by control point. Free-form curves and the other free-form types are skipped.
/// Notices go to the message text (GetMessage); a statement that makes the file unreadable
/// fails the read with error 0 and its reason.
class KZelReaderObj : public KZelReader
{
public:
    KZelReaderObj(KZelSdkManager& manager, int id);
    ~KZelReaderObj() override;
    KZelReaderObj(const KZelReaderObj&) = delete;
    KZelReaderObj& operator=(const KZelReaderObj&) = delete;

    using KZelReader::FileOpen;
    /// Error 3 "File not opened" when the file cannot be opened.
    bool FileOpen(char* fileName) override;
    /// True when nothing was open.
    bool FileClose() override;
    bool IsFileOpen() override;
    /// The options are read by Read: true.
    bool GetReadOptions(bool parseFile = true) override;
    /// Reads the whole file into the scene. Error 7 for a null document, 8 for a document
    /// that is not a scene, 3 when no file is open.
    bool Read(KZelDocument* document) override;

private:
    class KReadPass;

    KZelFile* mFile;
    KString mFileName;
};

} // namespace zelsdk_2012_0

#endif
