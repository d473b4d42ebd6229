/*
 * Finds the materials an OBJ file names and builds scene objects from them. OpenLibrary resolves
 * names to paths, and opening a library scans it once, noting by name where each material block
 * starts. ReadMaterial later seeks to a noted block, gathers its statements as plain values and
 * only then creates the material, because its kind depends on a statement that may stand anywhere
 * in the block. The streams stay open from the scan until CloseMtlLibrary, which the destructor
 * calls as well.
 */
#include "formats/mesh/kzelobjlibraries.h"

#include "core/kpath.h"
#include "formats/mesh/kzelmeshtext.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzelsurfacephong.h"
#include "platform/files.h"

namespace zelsdk_2012_0 {

namespace {

constexpr size_t kKeywordLength = 20;

/// A keyword of at most 20 bytes and the rest of its line; false at the end of the library.
bool ReadStatement(meshtext::KTextSource& source, std::string& keyword, std::string& rest)
{
    if (!source.ReadWord(keyword, kKeywordLength))
        return false;
    // ReadWord leaves the byte that ended the keyword, so a keyword alone on its line gives an
    // empty rest and not the following line.
    source.ReadLine(rest);
    return true;
}

typedef zelVectorTemplate3<double> Double3;

/// The values a material block gives; each colour or number only when it was read.
struct BlockValues
{
    Double3 mColors[3]; ///< ambient, diffuse, specular
    bool mColorGiven[3] = {false, false, false};
    double mShininess = 0.0;
    bool mShininessGiven = false;
    double mTransparency = 1.0;
    bool mTransparencyGiven = false;
    int mIllumination = 2;
};

void ReadColor(std::string_view rest, BlockValues& values, int which)
{
    double rgb[3];
    // All three numbers count or none: "Kd 0.5" changes nothing, and a colour read earlier in the
    // block stays.
    if (meshtext::ScanDoubles(rest, rgb, 3) == 3) {
        values.mColors[which] = Double3(rgb[0], rgb[1], rgb[2]);
        values.mColorGiven[which] = true;
    }
}

KZelSurfaceMaterial* MakeMaterial(const std::string& name, const BlockValues& values, KZelObject& container)
{
    KZelSurfaceLambert* lambert = nullptr;
    KZelSurfacePhong* phong = nullptr;
    // Below 2 the material is a Lambert one and gets no specular colour or shininess. Otherwise
    // both pointers name the same Phong object: shared settings go through lambert, the extra ones
    // through phong.
    if (values.mIllumination < 2)
        lambert = KZelSurfaceLambert::Create(&container, name.c_str());
    else
        lambert = phong = KZelSurfacePhong::Create(&container, name.c_str());
    if (!lambert)
        return nullptr;
    if (values.mColorGiven[0]) {
        lambert->GetAmbientColor().Set(values.mColors[0]);
        lambert->GetAmbientFactor().Set(1.0);
    }
    if (values.mColorGiven[1]) {
        lambert->GetDiffuseColor().Set(values.mColors[1]);
        lambert->GetDiffuseFactor().Set(1.0);
    }
    if (phong && values.mColorGiven[2]) {
        phong->GetSpecularColor().Set(values.mColors[2]);
        phong->GetSpecularFactor().Set(1.0);
    }
    if (phong && values.mShininessGiven)
        phong->GetShininess().Set(values.mShininess);
    if (values.mTransparencyGiven) {
        // A value of 0.25 gives a factor of 0.75, and a value of 1 gives 0.
        lambert->GetTransparentColor().Set(Double3(1.0, 1.0, 1.0));
        lambert->GetTransparencyFactor().Set(1.0 - values.mTransparency);
    }
    return lambert;
}

} // namespace

KZelObjMaterialLibraries::KZelObjMaterialLibraries(std::string objFolder) : mFolder(std::move(objFolder)) {}

KZelObjMaterialLibraries::~KZelObjMaterialLibraries() { CloseMtlLibrary(); }

std::string KZelObjMaterialLibraries::LibraryPath(std::string_view name) const
{
    const std::string folder = mFolder.empty() ? "." : mFolder;
    const std::string text(name);
    KString contained;
    if (KMakeContainedPath(folder.c_str(), text.c_str(), contained))
        return contained.Buffer();
    // A name that leaves the folder is looked for in it under its plain file name.
    const KString plain = ExtractFileName(text.c_str());
    if (plain.IsEmpty() || plain == "." || plain == "..")
        return std::string();
    return folder + "/" + plain.Buffer();
}

bool KZelObjMaterialLibraries::OpenLibrary(std::string_view names)
{
    const std::vector<std::string_view> tokens = meshtext::Words(names);
    if (tokens.empty())
        return false;
    bool all = true;
    // A failure does not stop the loop: the libraries that do open still supply their blocks,
    // although the answer is then false.
    for (std::string_view token : tokens) {
        const std::string path = LibraryPath(token);
        if (path.empty() || !Open(path))
            all = false;
    }
    return all;
}

bool KZelObjMaterialLibraries::Open(const std::string& path)
{
    for (const Library& library : mLibraries)
        if (library.mPath == path)
            return true;
    if (static_cast<int>(mLibraries.size()) >= kMaxLibraries)
        return false;
    // Only a regular file: a device or a pipe named by the file would never end the read.
    std::FILE* stream = platform::OpenRegularFile(path.c_str());
    if (!stream)
        return false;
    mLibraries.push_back(Library{path, stream, std::make_unique<meshtext::KTextSource>(stream)});
    const size_t index = mLibraries.size() - 1;
    meshtext::KTextSource& source = *mLibraries.back().mSource;
    // Every "usemtl" would otherwise read every library again: the blocks are noted once.
    std::string keyword, rest;
    while (ReadStatement(source, keyword, rest)) {
        if (keyword != "newmtl")
            continue;
        // The whole rest: a name may hold blanks.
        const std::string name(meshtext::Trim(rest));
        // Tell is already past the "newmtl" line, so reading from there starts with the block's
        // first statement. emplace keeps an existing entry, so the first block of a name wins
        // across all open libraries.
        if (!name.empty())
            mBlocks.emplace(name, Block{index, source.Tell()});
    }
    return true;
}

bool KZelObjMaterialLibraries::ReadMaterial(const std::string& name, KZelObject& container,
                                            KZelSurfaceMaterial*& material, KZelFileTexture*& texture)
{
    // Cleared first, so that a failure leaves no stale pointer. True means the block was found and
    // read; material is still null when it could not be created.
    material = nullptr;
    texture = nullptr;
    const auto found = mBlocks.find(name);
    if (found == mBlocks.end())
        return false;
    meshtext::KTextSource& source = *mLibraries[found->second.mLibrary].mSource;
    if (!source.Seek(found->second.mStart))
        return false;

    BlockValues values;
    std::string keyword, rest;
    // The block ends at the next "newmtl" or at the end of the library. Of repeated colours or
    // numbers the last readable one counts.
    while (ReadStatement(source, keyword, rest) && keyword != "newmtl") {
        if (keyword == "Ka") {
            ReadColor(rest, values, 0);
        } else if (keyword == "Kd") {
            ReadColor(rest, values, 1);
        } else if (keyword == "Ks") {
            ReadColor(rest, values, 2);
        } else if (keyword == "illum") {
            meshtext::ScanInt(rest, values.mIllumination);
        } else if (keyword == "Ns") {
            // The second operand keeps the mark of an earlier good "Ns" when this one cannot be
            // read; the number is then left as it was too.
            values.mShininessGiven = meshtext::ScanDoubles(rest, &values.mShininess, 1) == 1 || values.mShininessGiven;
        } else if (keyword == "Tr" || keyword == "d") {
            values.mTransparencyGiven =
                meshtext::ScanDoubles(rest, &values.mTransparency, 1) == 1 || values.mTransparencyGiven;
        } else if (keyword == "map_Kd") {
            // The whole rest: options before the file name stay part of it.
            texture = KZelFileTexture::Create(&container, name.c_str());
            if (texture)
                texture->SetFileName(std::string(meshtext::Trim(rest)).c_str());
        }
    }
    material = MakeMaterial(name, values, container);
    return true;
}

void KZelObjMaterialLibraries::CloseMtlLibrary()
{
    for (Library& library : mLibraries) {
        // The source reads through the stream, so it goes first. The blocks hold indexes into
        // mLibraries and are therefore cleared together with it.
        library.mSource.reset();
        std::fclose(library.mStream);
    }
    mLibraries.clear();
    mBlocks.clear();
}

} // namespace zelsdk_2012_0
