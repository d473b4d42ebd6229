#ifndef ZEL_TESTS_PLUGIN_ROADZELAM_H
#define ZEL_TESTS_PLUGIN_ROADZELAM_H

// The file plug-in with scripted roads: each road notes its call and the state of the host
// the framing gave it, and answers as the test says. The framing around the roads is the
// plug-in's own.

#include "plugin/host/kentity.h"
#include "plugin/host/klib.h"
#include "plugin/zelam.h"

#include <functional>
#include <string>
#include <vector>

class RoadZelAM : public ZelAM
{
public:
    /// What the framing gave a road.
    struct Seen
    {
        std::string mRoad;
        std::string mPath;
        bool mLoadingWithPlugin = false;
        bool mNativeIO = false;
        int mTransactions = 0;
        bool mScene = false;
        bool mStorable = false;
    };

    bool mInitializeAnswer = true;
    bool mRoadAnswer = true;
    std::vector<Seen> mSeen;
    /// Runs inside every road, after the note.
    std::function<void()> mDuringRoad;

    std::vector<std::string> Roads() const
    {
        std::vector<std::string> roads;
        for (const Seen& seen : mSeen)
            roads.push_back(seen.mRoad);
        return roads;
    }

protected:
    bool ImportInitialize(const char*, zelsdk_2012_0::KZelImporter* importer, KZelOptions*, bool, bool, bool,
                          bool) override
    {
        return Note("ImportInitialize", importer) && mInitializeAnswer;
    }
    bool ImportInitialize(const void*, size_t, zelsdk_2012_0::KZelImporter* importer, KZelOptions*,
                          zelsdk_2012_0::KZelIOSettings*, bool, bool, bool, bool) override
    {
        return Note("ImportInitializeMemory", importer) && mInitializeAnswer;
    }
    bool ImportInitializedFile(zelsdk_2012_0::KZelImporter* importer, bool merge) override
    {
        return Note(merge ? "ImportInitializedFile:merge" : "ImportInitializedFile", importer) && mRoadAnswer;
    }
    bool ImportFileToSdkScene(zelsdk_2012_0::KZelImporter* importer) override
    {
        return Note("ImportFileToSdkScene", importer) && mRoadAnswer;
    }
    bool RunImportSteps(bool) override { return Note("RunImportSteps", this) && mRoadAnswer; }
    bool ExportInitialize(const char*, zelsdk_2012_0::KZelExporter* exporter, KZelOptions*, bool, bool,
                          bool) override
    {
        return Note("ExportInitialize", exporter) && mInitializeAnswer;
    }
    bool ExportFile(zelsdk_2012_0::KZelExporter* exporter) override
    {
        return Note("ExportFile", exporter) && mRoadAnswer;
    }

private:
    // False when the road was given nothing to work with.
    bool Note(const char* road, const void* given)
    {
        Seen seen;
        seen.mRoad = road;
        seen.mPath = GetFilePath();
        seen.mLoadingWithPlugin = KLib_GetLoadingWithPlugin();
        seen.mNativeIO = KLib_GetPluginNativeIO();
        seen.mTransactions = GetEntity() ? GetEntity()->GetTransactionDepth() : 0;
        seen.mScene = GetSdkScene() != nullptr;
        seen.mStorable = GetStorable() != nullptr;
        mSeen.push_back(seen);
        if (mDuringRoad)
            mDuringRoad();
        return given != nullptr;
    }
};

#endif
