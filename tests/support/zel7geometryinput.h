#ifndef ZEL_TESTS_SUPPORT_ZEL7GEOMETRYINPUT_H
#define ZEL_TESTS_SUPPORT_ZEL7GEOMETRYINPUT_H

// A fuzz input made into a version-7 ASCII scene file around one geometry, deformer or cache
// record: its first byte chooses the record's type and sub-type, the rest is the text of the
// record's block. The file around it holds a node with a mesh that a skin and a blend shape
// deform, and connects the record where a file would (a shape to the channel, a cluster to the
// skin, a deformer to the mesh, a geometry to a node of its own), so that the blend-shape
// completion, the links and the layers all see what the record holds. The geometry fuzz target
// and the formats suite (replaying the inputs that once failed) build the same files.

#include "fileio/kzel.h"
#include "fileio/kzelfileheaderinfo.h"
#include "scratchfolder.h"

#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace zeltest {

struct Zel7GeometryKind
{
    const char* mType;
    const char* mSubType;
    /// The id the record's object is connected to, 0 for none.
    int mTarget;
};

/// The kinds a first byte chooses, by its value modulo their count.
inline const Zel7GeometryKind* Zel7GeometryKinds(int& count)
{
    // 20: the node of the record's geometry; 10: the mesh; 11: its blend shape; 12: the
    // channel; 13: its skin.
    static const Zel7GeometryKind kKinds[] = {
        {"Geometry", "Mesh", 20},        {"Geometry", "Nurb", 20},           {"Geometry", "NurbsSurface", 20},
        {"Geometry", "Patch", 20},       {"Geometry", "NurbsCurve", 20},     {"Geometry", "TrimNurbsSurface", 20},
        {"Geometry", "Boundary", 20},    {"Geometry", "Line", 20},           {"Geometry", "Shape", 12},
        {"Deformer", "Skin", 10},        {"Deformer", "Cluster", 13},        {"Deformer", "BlendShape", 10},
        {"Deformer", "BlendShapeChannel", 11}, {"Deformer", "VertexCacheDeformer", 10}, {"Cache", "", 0},
    };
    count = static_cast<int>(sizeof kKinds / sizeof kKinds[0]);
    return kKinds;
}

namespace zel7geometryinput {

constexpr const char* kMarker = "ZelFuzzBlock: 1";

inline void Object(zelsdk_2012_0::KZel& zel, const char* type, int64_t id, const char* name, const char* subType)
{
    zel.FieldWriteBegin(type);
    zel.FieldWriteLL(id);
    zel.FieldWriteS(name);
    zel.FieldWriteS(subType);
    zel.FieldWriteBlockBegin();
}

inline void End(zelsdk_2012_0::KZel& zel)
{
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

inline void Link(zelsdk_2012_0::KZel& zel, int64_t from, int64_t to)
{
    zel.FieldWriteBegin("C");
    zel.FieldWriteS("OO");
    zel.FieldWriteLL(from);
    zel.FieldWriteLL(to);
    zel.FieldWriteEnd();
}

/// The file of the kind with the marker where the block goes.
inline std::string Template(const Zel7GeometryKind& kind)
{
    using namespace zelsdk_2012_0;
    ScratchFolder folder;
    const std::string path = folder / "template.zel";
    {
        KZel zel;
        zel.Zel7Support(true);
        KZelFileHeaderInfo info;
        info.mFileVersion = 7200;
        zel.ProjectCreateDirect(path.c_str(), nullptr, false, false, &info);
        zel.FieldWriteBegin("Documents");
        zel.FieldWriteBlockBegin();
        zel.FieldWriteI("Count", 1);
        Object(zel, "Document", 1000, "Scene", "Scene");
        zel.FieldWriteLL("RootNode", 0);
        End(zel);
        End(zel);
        zel.FieldWriteBegin("Definitions");
        zel.FieldWriteBlockBegin();
        zel.FieldWriteI("Version", 100);
        for (const char* type : {"Model", "Geometry", "Deformer", "Cache"}) {
            zel.FieldWriteBegin("ObjectType");
            zel.FieldWriteS(type);
            zel.FieldWriteBlockBegin();
            zel.FieldWriteI("Count", 1);
            End(zel);
        }
        End(zel);
        zel.FieldWriteBegin("Objects");
        zel.FieldWriteBlockBegin();
        Object(zel, "Model", 20, "Model::Holder", "Mesh");
        End(zel);
        Object(zel, "Model", 21, "Model::Base", "Mesh");
        End(zel);
        Object(zel, "Geometry", 10, "Geometry::Base", "Mesh");
        const double points[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
        zel.FieldWriteBegin("Vertices");
        zel.FieldWriteArrayD(12, points);
        zel.FieldWriteEnd();
        const int polygon[] = {0, 1, 2, -4};
        zel.FieldWriteBegin("PolygonVertexIndex");
        zel.FieldWriteArrayI(4, polygon);
        zel.FieldWriteEnd();
        End(zel);
        Object(zel, "Deformer", 11, "Deformer::Blend", "BlendShape");
        End(zel);
        Object(zel, "Deformer", 12, "SubDeformer::Channel", "BlendShapeChannel");
        End(zel);
        Object(zel, "Deformer", 13, "Deformer::Skin", "Skin");
        End(zel);
        Object(zel, kind.mType, 1, (std::string(kind.mType) + "::Fuzzed").c_str(), kind.mSubType);
        zel.FieldWriteI("ZelFuzzBlock", 1);
        End(zel);
        End(zel);
        zel.FieldWriteBegin("Connections");
        zel.FieldWriteBlockBegin();
        Link(zel, 20, 0);
        Link(zel, 21, 0);
        Link(zel, 10, 21);
        Link(zel, 11, 10);
        Link(zel, 12, 11);
        Link(zel, 13, 10);
        if (kind.mTarget)
            Link(zel, 1, kind.mTarget);
        End(zel);
        zel.ProjectClose();
    }
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace zel7geometryinput

/// The scene file of the input; empty when the template could not be made.
inline std::string Zel7GeometryFile(const std::string& input)
{
    int count = 0;
    const Zel7GeometryKind* kinds = Zel7GeometryKinds(count);
    const int chosen = input.empty() ? 0 : static_cast<unsigned char>(input[0]) % count;
    static std::map<int, std::string> templates;
    std::string& made = templates[chosen];
    if (made.empty())
        made = zel7geometryinput::Template(kinds[chosen]);
    std::string file = made;
    const size_t at = file.find(zel7geometryinput::kMarker);
    if (at == std::string::npos)
        return std::string();
    file.replace(at, std::string(zel7geometryinput::kMarker).size(), input.empty() ? std::string() : input.substr(1));
    return file;
}

} // namespace zeltest

#endif
