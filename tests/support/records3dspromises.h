#ifndef ZEL_TESTS_SUPPORT_RECORDS3DSPROMISES_H
#define ZEL_TESTS_SUPPORT_RECORDS3DSPROMISES_H

// What the 3DS toolkit's records promise for any file read as a database:
// - every count, name list and get of every record kind, by index and by name, ends either
//   without error or with the toolkit's errors recorded (never a flag without a record);
// - the records got without error put into a fresh mesh file without error, that database
//   writes, the file reads back, and every record of it gets again without error;
// - once the records are freed, the databases released and the files closed, no block the
//   toolkit took is left.
// The fuzz target records3ds and the formats suite check the same promises.

#include "core/kzelmemoryallocator.h"
#include "formats/mesh/3ds/toolkit/chunkdb3ds.h"
#include "formats/mesh/3ds/toolkit/chunkid3ds.h"
#include "formats/mesh/3ds/toolkit/ftkfile3ds.h"
#include "formats/mesh/3ds/toolkit/kfrecords3ds.h"
#include "formats/mesh/3ds/toolkit/light3ds.h"
#include "formats/mesh/3ds/toolkit/material3ds.h"
#include "formats/mesh/3ds/toolkit/mesh3ds.h"
#include "formats/mesh/3ds/toolkit/scenesettings3ds.h"
#include "support/scratchfolder.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace zeltest {

/// Counts the blocks handed out by the SDK's allocation hooks while it lives (without the test
/// framework, so that a fuzz target can use it too). A block freed that it never saw (one taken
/// before it was installed) is passed by.
class LiveSdkBlocks
{
public:
    LiveSdkBlocks()
    {
        Blocks().clear();
        zelsdk_2012_0::SetMallocHandler(&Malloc);
        zelsdk_2012_0::SetCallocHandler(&Calloc);
        zelsdk_2012_0::SetReallocHandler(&Realloc);
        zelsdk_2012_0::SetFreeHandler(&Free);
    }
    ~LiveSdkBlocks()
    {
        const zelsdk_2012_0::KZelDefaultMemoryAllocator defaults;
        zelsdk_2012_0::SetMallocHandler(defaults.mMallocHandler);
        zelsdk_2012_0::SetCallocHandler(defaults.mCallocHandler);
        zelsdk_2012_0::SetReallocHandler(defaults.mReallocHandler);
        zelsdk_2012_0::SetFreeHandler(defaults.mFreeHandler);
    }
    LiveSdkBlocks(const LiveSdkBlocks&) = delete;
    LiveSdkBlocks& operator=(const LiveSdkBlocks&) = delete;

    static size_t Count() { return Blocks().size(); }

private:
    static std::set<void*>& Blocks()
    {
        static std::set<void*> blocks;
        return blocks;
    }
    static void* Track(void* block)
    {
        if (block)
            Blocks().insert(block);
        return block;
    }
    static void* Malloc(size_t size) { return Track(std::malloc(size)); }
    static void* Calloc(size_t count, size_t size) { return Track(std::calloc(count, size)); }
    static void* Realloc(void* block, size_t size)
    {
        void* moved = std::realloc(block, size);
        if (moved && block)
            Blocks().erase(block);
        return Track(moved);
    }
    static void Free(void* block)
    {
        Blocks().erase(block);
        std::free(block);
    }
};

namespace records3ds {

using namespace zelsdk_2012_0;

/// At most this many records of a kind are got, so that a run stays short.
constexpr uint32_t kMaxRecords = 64;

struct Run
{
    std::string broken;
    int failures = 0;

    /// After a toolkit call: false when it ended with an error, which is cleared.
    bool Ok(const char* call)
    {
        if (!FtkErrorPending())
            return true;
        if (FtkErrorList()[0].code == 0 && broken.empty())
            broken = std::string(call) + " left an error pending without recording one";
        FtkClearErrors();
        ++failures;
        return false;
    }
    void Break(const std::string& promise)
    {
        if (broken.empty())
            broken = promise;
    }
};

template <typename Record>
struct Kind
{
    const char* what;
    uint32_t (*count)(chunkdb3ds*);
    void (*names)(chunkdb3ds*, strlist3ds**);
    void (*getAt)(chunkdb3ds*, uint32_t, Record**);
    void (*get)(chunkdb3ds*, const char*, Record**);
    void (*put)(chunkdb3ds*, Record*);
    void (*release)(Record**);
};

/// The records of a kind got from one database, freed with it.
template <typename Record>
struct Kept
{
    const Kind<Record>& kind;
    std::vector<Record*> records;

    explicit Kept(const Kind<Record>& k) : kind(k) {}
    ~Kept()
    {
        for (Record*& record : records)
            kind.release(&record);
    }
    Kept(const Kept&) = delete;
    Kept& operator=(const Kept&) = delete;
};

/// Gets every record of the kind by index (and one index past them) and by name; keeps those
/// got by index without error when asked to.
template <typename Record>
void GetAll(Run& run, chunkdb3ds* database, Kept<Record>& kept, bool keep)
{
    const Kind<Record>& kind = kept.kind;
    const uint32_t count = kind.count(database);
    if (!run.Ok(kind.what))
        return;
    for (uint32_t i = 0; i <= count && i < kMaxRecords; ++i) {
        Record* record = nullptr;
        kind.getAt(database, i, &record);
        if (run.Ok(kind.what) && record && keep)
            kept.records.push_back(record);
        else
            kind.release(&record);
    }
    strlist3ds* names = nullptr;
    kind.names(database, &names);
    if (run.Ok(kind.what) && names) {
        for (uint32_t i = 0; i < names->count && i < kMaxRecords; ++i) {
            Record* record = nullptr;
            kind.get(database, names->items[i], &record);
            run.Ok(kind.what);
            kind.release(&record);
        }
    }
    FtkFreeStrList(&names);
    run.Ok(kind.what);
}

template <typename Record>
void PutAll(Run& run, chunkdb3ds* database, Kept<Record>& kept)
{
    for (Record* record : kept.records) {
        kept.kind.put(database, record);
        if (!run.Ok(kept.kind.what))
            run.Break(std::string("a ") + kept.kind.what + " got without error does not put");
    }
}

// The kinds of records, and the one-of-a-kind ones.
inline const Kind<mesh3ds> kMeshes{"mesh", FtkCountMeshes, FtkMeshNames, FtkGetMeshAt, FtkGetMesh, FtkPutMesh, FtkFreeMesh};
inline const Kind<material3ds> kMaterials{"material",      FtkCountMaterials, FtkMaterialNames, FtkGetMaterialAt,
                                          FtkGetMaterial, FtkPutMaterial,    FtkFreeMaterial};
inline const Kind<camera3ds> kCameras{"camera",      FtkCountCameras, FtkCameraNames, FtkGetCameraAt,
                                      FtkGetCamera, FtkPutCamera,    FtkFreeCamera};
inline const Kind<light3ds> kOmnis{"omni light", FtkCountOmnis, FtkOmniNames, FtkGetOmniAt, FtkGetOmni, FtkPutLight, FtkFreeLight};
inline const Kind<light3ds> kSpots{"spot light", FtkCountSpots, FtkSpotNames, FtkGetSpotAt, FtkGetSpot, FtkPutLight, FtkFreeLight};
inline const Kind<kfmesh3ds> kMeshNodes{
    "mesh node", [](chunkdb3ds* d) { return FtkCountNodes(d, OBJECT_NODE_TAG); },
    [](chunkdb3ds* d, strlist3ds** l) { FtkNodeNames(d, OBJECT_NODE_TAG, l); }, FtkGetKfMeshAt, FtkGetKfMesh,
    FtkPutKfMesh, FtkFreeKfMesh};
inline const Kind<kfomni3ds> kOmniNodes{
    "omni node", [](chunkdb3ds* d) { return FtkCountNodes(d, LIGHT_NODE_TAG); },
    [](chunkdb3ds* d, strlist3ds** l) { FtkNodeNames(d, LIGHT_NODE_TAG, l); }, FtkGetKfOmniAt, FtkGetKfOmni,
    FtkPutKfOmni, FtkFreeKfOmni};
inline const Kind<kfspot3ds> kSpotNodes{
    "spot node", [](chunkdb3ds* d) { return FtkCountNodes(d, SPOTLIGHT_NODE_TAG); },
    [](chunkdb3ds* d, strlist3ds** l) { FtkNodeNames(d, SPOTLIGHT_NODE_TAG, l); }, FtkGetKfSpotAt, FtkGetKfSpot,
    FtkPutKfSpot, FtkFreeKfSpot};
inline const Kind<kfcamera3ds> kCameraNodes{
    "camera node", [](chunkdb3ds* d) { return FtkCountNodes(d, CAMERA_NODE_TAG); },
    [](chunkdb3ds* d, strlist3ds** l) { FtkNodeNames(d, CAMERA_NODE_TAG, l); }, FtkGetKfCameraAt, FtkGetKfCamera,
    FtkPutKfCamera, FtkFreeKfCamera};

/// Every record of a database, got (and kept, when asked) kind by kind.
struct Records
{
    Kept<mesh3ds> meshes{kMeshes};
    Kept<material3ds> materials{kMaterials};
    Kept<camera3ds> cameras{kCameras};
    Kept<light3ds> omnis{kOmnis};
    Kept<light3ds> spots{kSpots};
    Kept<kfmesh3ds> meshNodes{kMeshNodes};
    Kept<kfomni3ds> omniNodes{kOmniNodes};
    Kept<kfspot3ds> spotNodes{kSpotNodes};
    Kept<kfcamera3ds> cameraNodes{kCameraNodes};
    scenesettings3ds* settings = nullptr;
    backdrop3ds* backdrop = nullptr;
    kfsettings3ds* time = nullptr;

    ~Records()
    {
        FtkFreeSceneSettings(&settings);
        FtkFreeBackdrop(&backdrop);
        FtkFreeKfSettings(&time);
    }

    void Get(Run& run, chunkdb3ds* database, bool keep)
    {
        GetAll(run, database, meshes, keep);
        GetAll(run, database, materials, keep);
        GetAll(run, database, cameras, keep);
        GetAll(run, database, omnis, keep);
        GetAll(run, database, spots, keep);
        GetAll(run, database, meshNodes, keep);
        GetAll(run, database, omniNodes, keep);
        GetAll(run, database, spotNodes, keep);
        GetAll(run, database, cameraNodes, keep);
        FtkGetSceneSettings(database, &settings);
        if (!run.Ok("scene settings"))
            FtkFreeSceneSettings(&settings);
        FtkGetBackdrop(database, &backdrop);
        if (!run.Ok("backdrop"))
            FtkFreeBackdrop(&backdrop);
        FtkGetKfSettings(database, &time);
        if (!run.Ok("keyframer settings"))
            FtkFreeKfSettings(&time);
    }

    void Put(Run& run, chunkdb3ds* database)
    {
        PutAll(run, database, meshes);
        PutAll(run, database, materials);
        PutAll(run, database, cameras);
        PutAll(run, database, omnis);
        PutAll(run, database, spots);
        PutAll(run, database, meshNodes);
        PutAll(run, database, omniNodes);
        PutAll(run, database, spotNodes);
        PutAll(run, database, cameraNodes);
        if (settings)
            FtkPutSceneSettings(database, settings);
        if (backdrop && run.Ok("scene settings"))
            FtkPutBackdrop(database, backdrop);
        if (time && run.Ok("backdrop"))
            FtkPutKfSettings(database, time);
        if (!run.Ok("keyframer settings"))
            run.Break("settings got without error do not put");
    }
};

inline chunkdb3ds* ReadFile(const std::string& path, ftkfile3ds*& file)
{
    chunkdb3ds* database = nullptr;
    FtkCreateDatabase(&database);
    file = FtkOpenFile(path.c_str(), "rb");
    if (file)
        FtkReadDatabase(file, database);
    return database;
}

} // namespace records3ds

/// The promise the records broke for these bytes, or empty. The folder receives the files.
inline std::string Records3dsBrokenPromise(const std::string& folder, const std::string& bytes)
{
    using namespace zelsdk_2012_0;
    using namespace records3ds;
    const std::string input = folder + "/records-in.3ds";
    const std::string output = folder + "/records-out.3ds";
    std::error_code ignored;
    std::filesystem::remove(output, ignored);
    WriteBytes(input, bytes);
    FtkCloseAllFiles();
    FtkClearErrors();

    Run run;
    {
        const LiveSdkBlocks blocks;
        {
            ftkfile3ds* file = nullptr;
            chunkdb3ds* database = ReadFile(input, file);
            if (run.Ok("reading")) {
                Records records;
                records.Get(run, database, true);

                chunkdb3ds* fresh = nullptr;
                FtkCreateDatabase(&fresh);
                FtkInitDatabaseKind(fresh, kDbMeshFile);
                run.Ok("a new database");
                records.Put(run, fresh);
                ftkfile3ds* written = FtkOpenFile(output.c_str(), "wb");
                FtkWriteDatabase(written, fresh);
                FtkCloseFile(written);
                FtkReleaseDatabase(&fresh);
                if (!run.Ok("writing"))
                    run.Break("a database of records does not write");

                const int failures = run.failures;
                ftkfile3ds* again = nullptr;
                chunkdb3ds* reread = ReadFile(output, again);
                if (!run.Ok("reading again"))
                    run.Break("a database of records does not read again");
                Records back;
                back.Get(run, reread, false);
                if (run.failures != failures)
                    run.Break("records put do not get again");
                FtkReleaseDatabase(&reread);
                FtkCloseFile(again);
            }
            FtkReleaseDatabase(&database);
            FtkCloseFile(file);
        }
        FtkCloseAllFiles();
        run.Ok("closing");
        if (LiveSdkBlocks::Count() != 0)
            run.Break(std::to_string(LiveSdkBlocks::Count()) + " blocks are left");
    }
    FtkClearErrors();
    return run.broken;
}

} // namespace zeltest

#endif
