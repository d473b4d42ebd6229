#ifndef ZEL_TESTS_SUPPORT_HOSTMOTIONFILECHECKS_H
#define ZEL_TESTS_SUPPORT_HOSTMOTIONFILECHECKS_H

// What the file plug-in's motion-file imports promise for any file, checked by the
// hostmotionfile fuzz target and by the plug-in suite that replays its seeds and regressions.
// An input is a byte naming the format, a byte naming the road, then the file: the plug-in
// loads it as a motion file, imports it unattended onto the host (with and without the
// options), loads it in a character batch onto a skeleton, or loads it as a native file of
// character animation onto a character. Whatever the file, the import
// answers, every file operation ends, and the plug-in's SDK manager holds afterwards what it
// held before.

#include "manager/kzelsdkmanager.h"
#include "plugin/host/kapplication.h"
#include "plugin/host/kcharacter.h"
#include "plugin/host/kzeloptions.h"
#include "plugin/host/kentity.h"
#include "plugin/host/khost.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kstring.h"
#include "plugin/kcharacterbatch.h"
#include "plugin/zelam.h"
#include "plugin/zelamsdkmanager.h"
#include "support/scratchfolder.h"

#include <cstdint>
#include <string>

namespace zeltest {

/// The motion formats by the input's first byte, with their batch format where the batch
/// reads them (-1 where it does not).
struct HostMotionFormat
{
    const char* mExtension;
    int mBatchFormat;
};

inline HostMotionFormat HostMotionFormatOf(uint8_t choice)
{
    static const HostMotionFormat formats[] = {
        {"bvh", eBatchFormatBVH}, {"htr", eBatchFormatHTR}, {"trc", eBatchFormatTRC}, {"c3d", eBatchFormatC3D},
        {"asf", -1},              {"amc", -1},              {"aoa", -1},              {"mcd", -1},
    };
    return formats[choice % (sizeof(formats) / sizeof(formats[0]))];
}

/// The ways into the plug-in's motion import, by the input's second byte.
enum HostMotionRoad
{
    kLoadMotionFile,
    kImportWithOptions,
    kImportMotionFiles,
    kImportBatch,
    kLoadCharacterAnimation, ///< the file read as a native file onto a character
    kHostMotionRoadCount
};

/// Runs the road on the file at the path; the host holds a skeleton "Hips" > "Chest".
inline void RunHostMotionRoad(ZelAM& plugin, HostMotionRoad road, const std::string& path, int batchFormat)
{
    KStringList files;
    files.Add(path.c_str());
    switch (road) {
    case kLoadMotionFile:
        plugin.LoadMotionFile(path.c_str());
        return;
    case kImportWithOptions:
        plugin.ImportMotionFilesWithOptions(&files, 1, false);
        return;
    case kImportMotionFiles:
        plugin.ImportMotionFiles(&files, nullptr, false, nullptr);
        return;
    default:
        break;
    }
    auto* hips = new KModelRoot("Hips");
    auto* chest = new KLimbNode("Chest");
    hips->AddChild(chest);
    KEntity_GetMain()->ObjectAdd(hips);
    KEntity_GetMain()->ObjectAdd(chest);
    if (road == kLoadCharacterAnimation) {
        auto* character = new KCharacter("Hero");
        KEntity_GetMain()->ObjectAdd(character);
        character->AddModel(hips, KCharacter::eSkeleton);
        KZelOptions options;
        plugin.LoadCharacterAnimation(path.c_str(), character, &options, nullptr);
        return;
    }
    if (batchFormat < 0)
        return;
    KBatchOptions options;
    options.mInputFormat = batchFormat;
    const size_t slash = path.rfind('/');
    options.mInputDirectory = path.substr(0, slash).c_str();
    char name[] = "input";
    plugin.ImportBatch(name, &options, hips);
}

/// Empty when every promise held, else the first one broken. The host is reset first; the
/// plug-in's home must be set up.
inline std::string HostMotionFilePromiseBroken(ZelAM& plugin, const std::string& input, const std::string& folder)
{
    KHost_Reset();
    const uint8_t format = input.size() > 0 ? static_cast<uint8_t>(input[0]) : 0;
    const uint8_t road = input.size() > 1 ? static_cast<uint8_t>(input[1]) : 0;
    const HostMotionFormat chosen = HostMotionFormatOf(format);
    const bool native = road % kHostMotionRoadCount == kLoadCharacterAnimation;
    const std::string path = folder + "/input." + (native ? "zel" : chosen.mExtension);
    WriteBytes(path, input.size() > 2 ? input.substr(2) : std::string());
    zelsdk_2012_0::KZelSdkManager* manager = ZelAM_GetSdkManager();
    const int objectsAtStart = manager->GetObjectCount();
    RunHostMotionRoad(plugin, static_cast<HostMotionRoad>(road % kHostMotionRoadCount), path, chosen.mBatchFormat);
    if (plugin.GetSdkScene() || plugin.GetEntity() || GetICinedex()->GetFileOperationDepth() != 0)
        return "a motion import ends its file operation";
    if (manager->GetObjectCount() != objectsAtStart)
        return "a motion import leaves " + std::to_string(manager->GetObjectCount() - objectsAtStart) +
               " SDK objects behind";
    return "";
}

} // namespace zeltest

#endif
