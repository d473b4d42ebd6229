/*
 * Builds one fixed set of toolkit records, puts them into a chunk database and fetches them back,
 * so that tests can compare what went in with what came out. The Make functions fill the pointers
 * of a Scene, Put hands the records over in a set order, and Get fills an empty Scene by name or
 * by position in that order. A Scene owns its records and frees them at the end of its life.
 * Nothing here checks for errors: the toolkit keeps them pending, and the caller has to ask.
 */
#ifndef ZEL_TESTS_FORMATS_3DS_RECORDS_SCENE_H
#define ZEL_TESTS_FORMATS_3DS_RECORDS_SCENE_H

// A scene of every 3DS record kind (a mesh, two materials with maps, a camera, an omni and a
// spot light, a background, settings, and the keyframer nodes of them all), as records, and
// the calls that put it into a database and get it back.

#include "core/kzelmemoryallocator.h"
#include "formats/mesh/3ds/toolkit/chunkdb3ds.h"
#include "formats/mesh/3ds/toolkit/chunkid3ds.h"
#include "formats/mesh/3ds/toolkit/ftkfile3ds.h"
#include "formats/mesh/3ds/toolkit/kfrecords3ds.h"
#include "formats/mesh/3ds/toolkit/light3ds.h"
#include "formats/mesh/3ds/toolkit/material3ds.h"
#include "formats/mesh/3ds/toolkit/mesh3ds.h"
#include "formats/mesh/3ds/toolkit/scenesettings3ds.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace ftk3dstest {

using namespace zelsdk_2012_0;

// Gives alternate keys different spline terms, so that both sets are covered. Three keys get
// frames 0, 10 and 20: the even ones carry flags 5 with tension and bias, the odd one flags 24
// with easeto and easefrom. Flags and terms change together, and continuity is left as it was.
inline void Keys(keyheader3ds* keys, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        keys[i].frame = 10 * i;
        keys[i].flags = static_cast<uint16_t>(i % 2 == 0 ? 5 : 24);
        keys[i].tension = i % 2 == 0 ? 0.25f : 0;
        keys[i].bias = i % 2 == 0 ? -0.5f : 0;
        keys[i].easeto = i % 2 == 0 ? 0 : 0.125f;
        keys[i].easefrom = i % 2 == 0 ? 0 : 1.0f;
    }
}

// The scene, as records.
struct Scene
{
    // Null until a Make function or Get fills it, so a scene that was only partly filled can still
    // be destroyed.
    mesh3ds* mesh = nullptr;
    material3ds* red = nullptr;
    material3ds* blue = nullptr;
    camera3ds* camera = nullptr;
    light3ds* omni = nullptr;
    light3ds* spot = nullptr;
    backdrop3ds* backdrop = nullptr;
    scenesettings3ds* settings = nullptr;
    kfmesh3ds* dummy = nullptr;
    kfmesh3ds* box = nullptr;
    kfomni3ds* omninode = nullptr;
    kfspot3ds* spotnode = nullptr;
    kfcamera3ds* cameranode = nullptr;
    kfsettings3ds* time = nullptr;

    // Frees the records along with the strings and data blocks hung on them. Pass a Scene by
    // reference, because a copy would hold the same pointers and free them a second time.
    ~Scene()
    {
        FtkFreeMesh(&mesh);
        FtkFreeMaterial(&red);
        FtkFreeMaterial(&blue);
        FtkFreeCamera(&camera);
        FtkFreeLight(&omni);
        FtkFreeLight(&spot);
        FtkFreeBackdrop(&backdrop);
        FtkFreeSceneSettings(&settings);
        FtkFreeKfMesh(&dummy);
        FtkFreeKfMesh(&box);
        FtkFreeKfOmni(&omninode);
        FtkFreeKfSpot(&spotnode);
        FtkFreeKfCamera(&cameranode);
        FtkFreeKfSettings(&time);
    }
};

inline void MakeMesh(Scene& s)
{
    // Asks for 4 vertices, 2 faces and the optional arrays named by the flags. The loops below
    // write into those arrays, so a flag taken out here must take its writes with it.
    FtkInitMesh(&s.mesh, 4, 2, kMeshTexVerts | kMeshSmoothing | kMeshVertexFlags);
    mesh3ds& m = *s.mesh;
    std::strcpy(m.name, "Box");
    for (int i = 0; i < 4; ++i) {
        // The values are multiples of a quarter, which a float holds exactly, so the bitwise
        // comparison after a round trip is fair. Vertex 3 is (3, 1.5, -1.25).
        m.vertices[i] = {static_cast<float>(i), 0.5f * i, -1.25f};
        m.texverts[i] = {0.25f * i, 1 - 0.25f * i};
        m.vflags[i] = static_cast<uint16_t>(i);
    }
    // Three vertex indexes, each below the vertex count of 4, then the face's flags.
    m.faces[0] = {0, 1, 2, 7};
    m.faces[1] = {2, 3, 0, 3};
    m.smoothing[0] = 1;
    // The top bit alone, which would show a smoothing mask passed through a narrower type.
    m.smoothing[1] = 0x80000000u;
    for (int i = 0; i < 12; ++i)
        m.matrix[i] = 0.5f * i;
    m.usemapping = 1;
    m.mapping.maptype = 2;
    m.mapping.tilex = 3;
    m.mapping.iconpos = {1, 2, 3};
    m.mapping.cylinderheight = 9;
    m.useboxmap = 1;
    // The sides alternate between the names of the two materials that MakeMaterials creates.
    for (int i = 0; i < 6; ++i)
        std::strcpy(m.boxmap[i], i % 2 ? "Red" : "Blue");
    m.meshcolor = 4;
    // The count is set first because the allocation call takes no count of its own and can only
    // get it from the mesh. The same holds for procsize below.
    m.matgroupcount = 2;
    FtkAllocMeshArrays(&m, kMeshMatGroups);
    std::strcpy(m.matgroups[0].name, "Red");
    FtkAllocFaceGroupFaces(&m, 0, 1);
    std::strcpy(m.matgroups[1].name, "Blue");
    FtkAllocFaceGroupFaces(&m, 1, 1);
    m.matgroups[1].faces[0] = 1;
    m.hidden = m.matte = m.frozen = 1;
    m.procedural = 1;
    std::strcpy(m.procname, "twist");
    m.procsize = 3;
    FtkAllocMeshArrays(&m, kMeshProcData);
    // Three raw bytes with no terminator; procsize alone tells the length.
    std::memcpy(m.procdata, "abc", 3);
}

inline void MakeMaterials(Scene& s)
{
    FtkInitMaterial(&s.red);
    material3ds& r = *s.red;
    std::strcpy(r.name, "Red");
    r.ambient = {0.2f, 0, 0};
    r.diffuse = {1, 0, 0};
    r.specular = {0.9f, 0.9f, 0.9f};
    r.shininess = 0.5f;
    r.shinstrength = 0.25f;
    r.transparency = 0.1f;
    r.transfalloff = -0.75f;
    r.usefalloff = 1;
    r.blur = 0.2f;
    r.useblur = 1;
    r.selfillumpct = 0.3f;
    r.wiresize = 2.5f;
    r.shading = 2;
    r.twosided = r.additive = r.facemap = r.soften = r.wireabs = r.selfillum = 1;
    texmap3ds& texture = r.maps[kSlotTexture];
    std::strcpy(texture.name, "wood.tga");
    texture.percent = 0.5f;
    texture.tiling = kTilingDecal;
    texture.uscale = 2;
    texture.voffset = 0.125f;
    texture.rotation = 45;
    texture.blur = 0.0625f;
    // The three maps with tints or data differ on purpose: this one uses tint1 and tint2, the
    // opacity mask uses the separate red, green and blue tints, and the bump map carries a data
    // block.
    texture.tint = kTintThree;
    texture.tint1 = {1, 0.5f, 0};
    texture.tint2 = {0, 0.25f, 1};
    texmap3ds& bump = r.maps[kSlotBump];
    std::strcpy(bump.name, "bump.tga");
    bump.percent = 0.25f;
    bump.mirror = bump.negative = 1;
    bump.procsize = 2;
    // Taken from the toolkit's allocator because the material owns the block and FtkFreeMaterial
    // has to give it back.
    bump.procdata = ZelSdkMalloc(2);
    std::memcpy(bump.procdata, "pq", 2);

    FtkInitMaterial(&s.blue);
    material3ds& b = *s.blue;
    std::strcpy(b.name, "Blue");
    b.diffuse = {0, 0, 1};
    texmap3ds& opacity = b.maps[kSlotOpacityMask];
    std::strcpy(opacity.name, "mask.tga");
    opacity.percent = 1;
    opacity.tint = kTintRGB;
    opacity.redtint = {0.5f, 0.5f, 0};
    opacity.filter = 1;
    opacity.ignorealpha = 1;
    std::strcpy(b.maps[kSlotReflection].name, "sky.tga");
    b.maps[kSlotReflection].percent = 0.75f;
    std::strcpy(b.maps[kSlotReflectionMask].name, "rmask.tga");
    b.autoreflection = {1, 0, 1, 512, 2};
}

inline void MakeCameraAndLights(Scene& s)
{
    FtkInitCamera(&s.camera);
    camera3ds& c = *s.camera;
    std::strcpy(c.name, "Cam01");
    c.position = {10, -20, 30};
    c.target = {0, 0, 1};
    c.roll = 15;
    c.fov = 45;
    c.showcone = 1;
    c.nearrange = 2;
    c.farrange = 500;

    FtkInitOmni(&s.omni);
    light3ds& o = *s.omni;
    std::strcpy(o.name, "Omni01");
    o.position = {1, 2, 3};
    o.color = {0.5f, 0.25f, 1};
    o.multiplier = 1.5f;
    o.off = o.attenuate = 1;
    o.innerrange = 5;
    o.outerrange = 50;
    FtkAddToStrList(&o.exclude, "Box");
    // No object of the scene has this name. An exclusion is plain text and must survive without a
    // match.
    FtkAddToStrList(&o.exclude, "Other");

    FtkInitSpot(&s.spot);
    light3ds& p = *s.spot;
    std::strcpy(p.name, "Spot01");
    p.position = {0, 10, 0};
    p.color = {1, 1, 0.75f};
    // The spot data exists only after FtkInitSpot. A light from FtkInitOmni has none, and the
    // tests tell the two kinds apart by it.
    spotdata3ds& d = *p.spot;
    d.target = {0, 0, 0};
    d.hotspot = 20;
    d.falloff = 40;
    d.roll = 5;
    d.aspect = 0.5f;
    d.shadowed = d.localshadow = d.raytraced = d.rectangular = d.showcone = d.overshoot = d.projector = 1;
    d.bias = 2;
    d.filter = 4;
    d.mapsize = 256;
    d.raybias = 0.75f;
    // A heap copy, not the literal, since the light owns the string and frees it.
    d.projectorname = FtkStrDup("slide.tga");
}

inline void MakeSettings(Scene& s)
{
    FtkInitBackdrop(&s.backdrop);
    backdrop3ds& b = *s.backdrop;
    b.bitmap = FtkStrDup("back.tga");
    b.solid = {0.1f, 0.2f, 0.3f};
    b.gradientmidpoint = 0.4f;
    b.gradienttop = {1, 0, 0};
    b.gradientmiddle = {0, 1, 0};
    b.gradientbottom = {0, 0, 1};
    b.use = kBackdropGradient;

    FtkInitSceneSettings(&s.settings);
    scenesettings3ds& t = *s.settings;
    t.masterscale = 2.54f;
    t.shadowbias = 0.5f;
    t.raybias = 0.25f;
    t.shadowmapsize = 2048;
    t.shadowfilter = 5;
    t.ambientlight = {0.1f, 0.1f, 0.2f};
    t.oconsts = {1, 1, 2};
}

inline void MakeNodes(Scene& s)
{
    // The numbers are key counts for position, rotation, scale, morph and hide, in that order. The
    // dummy has one position key and nothing else.
    FtkInitKfMesh(&s.dummy, 1, 0, 0, 0, 0);
    kfmesh3ds& d = *s.dummy;
    std::strcpy(d.name, "$$$DUMMY");
    std::strcpy(d.instance, "Group");
    d.boundmin = {-1, -1, -1};
    d.boundmax = {1, 1, 1};
    d.flags2 = 2;
    Keys(d.position.keys, 1);

    FtkInitKfMesh(&s.box, 3, 2, 2, 1, 2);
    kfmesh3ds& b = *s.box;
    std::strcpy(b.name, "Box");
    // The dummy's name and instance joined by a dot. Get looks the dummy up by this same text, so
    // the three strings must change together.
    std::strcpy(b.parent, "$$$DUMMY.Group");
    b.flags1 = 0x4000;
    b.flags2 = 2;
    b.pivot = {0.5f, 0.5f, 0};
    b.morphsmooth = 30;
    b.position.flags = 3;
    // The count given to Keys must not exceed the one given to FtkInitKfMesh, or it writes past
    // the track.
    Keys(b.position.keys, 3);
    Keys(b.rotation.keys, 2);
    Keys(b.scale.keys, 2);
    Keys(b.morph.keys, 1);
    Keys(b.hide.keys, 2);
    // Each axis grows at its own rate, so swapped axes would show: key 2 is (2, 4, 6).
    for (uint32_t i = 0; i < 3; ++i)
        b.position.values[i] = {1.0f * i, 2.0f * i, 3.0f * i};
    b.rotation.values[1] = {90, 0, 1, 0};
    b.scale.values[1] = {2, 2, 2};
    std::strcpy(b.morph.values[0], "Box2");

    FtkInitKfOmni(&s.omninode, 2, 1);
    kfomni3ds& o = *s.omninode;
    std::strcpy(o.name, "Omni01");
    std::strcpy(o.parent, "Box");
    Keys(o.position.keys, 2);
    o.position.values[1] = {5, 5, 5};
    o.color.values[0] = {0.5f, 0.5f, 0.5f};

    // Key counts again: hotspot is the third and target the last, and both have two keys because
    // values[1] is written below.
    FtkInitKfSpot(&s.spotnode, 1, 1, 2, 1, 1, 2);
    kfspot3ds& p = *s.spotnode;
    std::strcpy(p.name, "Spot01");
    p.flags1 = 8;
    p.targetflags1 = 16;
    std::strcpy(p.targetparent, "Box");
    Keys(p.hotspot.keys, 2);
    p.hotspot.values[1] = 25;
    Keys(p.target.keys, 2);
    p.target.values[1] = {0, 0, -5};

    FtkInitKfCamera(&s.cameranode, 2, 2, 1, 1);
    kfcamera3ds& c = *s.cameranode;
    std::strcpy(c.name, "Cam01");
    Keys(c.position.keys, 2);
    // Only the position track gets its keys from Keys. The fov, roll and target tracks keep the
    // key headers they were initialised with.
    c.fov.values[1] = 30;
    c.roll.values[0] = -10;
    c.target.values[0] = {1, 1, 1};

    FtkInitKfSettings(&s.time);
    *s.time = {120, 7, {1, 10, 110}};
}

// The order matters to Get, which asks for Blue and the box by index 1. Red must go in before
// Blue, and the dummy before the box.
inline void Put(chunkdb3ds* database, Scene& s)
{
    FtkPutMesh(database, s.mesh);
    FtkPutMaterial(database, s.red);
    FtkPutMaterial(database, s.blue);
    FtkPutCamera(database, s.camera);
    FtkPutLight(database, s.omni);
    FtkPutLight(database, s.spot);
    FtkPutBackdrop(database, s.backdrop);
    FtkPutSceneSettings(database, s.settings);
    FtkPutKfMesh(database, s.dummy);
    FtkPutKfMesh(database, s.box);
    FtkPutKfOmni(database, s.omninode);
    FtkPutKfSpot(database, s.spotnode);
    FtkPutKfCamera(database, s.cameranode);
    FtkPutKfSettings(database, s.time);
}

// Mixes lookup by name and by position so that both ways are exercised. The omni and the spot are
// each number 0, since they are counted apart although FtkPutLight took both.
inline void Get(chunkdb3ds* database, Scene& s)
{
    FtkGetMeshAt(database, 0, &s.mesh);
    FtkGetMaterial(database, "Red", &s.red);
    FtkGetMaterialAt(database, 1, &s.blue);
    FtkGetCameraAt(database, 0, &s.camera);
    FtkGetOmniAt(database, 0, &s.omni);
    FtkGetSpotAt(database, 0, &s.spot);
    FtkGetBackdrop(database, &s.backdrop);
    FtkGetSceneSettings(database, &s.settings);
    FtkGetKfMesh(database, "$$$DUMMY.Group", &s.dummy);
    FtkGetKfMeshAt(database, 1, &s.box);
    FtkGetKfOmniAt(database, 0, &s.omninode);
    FtkGetKfSpotAt(database, 0, &s.spotnode);
    FtkGetKfCameraAt(database, 0, &s.cameranode);
    FtkGetKfSettings(database, &s.time);
}

/// The scene built and put into a new mesh-file database (null when it could not be).
inline chunkdb3ds* SceneDatabase()
{
    // The records are freed when this function returns, while the database lives on, so the
    // database must not depend on them. The caller releases it and checks for pending errors.
    Scene scene;
    MakeMesh(scene);
    MakeMaterials(scene);
    MakeCameraAndLights(scene);
    MakeSettings(scene);
    MakeNodes(scene);
    chunkdb3ds* database = nullptr;
    FtkCreateDatabase(&database);
    FtkInitDatabaseKind(database, kDbMeshFile);
    Put(database, scene);
    return database;
}

} // namespace ftk3dstest

#endif
