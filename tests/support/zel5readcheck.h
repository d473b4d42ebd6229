#ifndef ZEL_TESTS_SUPPORT_ZEL5READCHECK_H
#define ZEL_TESTS_SUPPORT_ZEL5READCHECK_H

// Reads arbitrary bytes as a version-5 scene file with the version-5 reader, the way the
// importer drives it: open (from a stream), options, read into a scene, close. Whatever the
// bytes, an open and a read either succeed or say why, the bytes read stay as they were,
// embedded files go nowhere but the extraction folder, the options switched off for nested
// documents come back, and what the read made can be destroyed. The reader's fuzz target and
// the formats suite (replaying the inputs that once failed) check the same promises.

#include "scratchfolder.h"

#include "core/kfile.h"
#include "formats/native/kzelreaderzel.h"
#include "io/kzelimporter.h"
#include "io/kzeliosettings.h"
#include "manager/kzelsdkmanager.h"
#include "scene/kzelscene.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace zeltest {

class Zel5ReadCheck
{
public:
    explicit Zel5ReadCheck(zelsdk_2012_0::KZelSdkManager& manager)
        : mManager(manager), mSettings(zelsdk_2012_0::KZelIOSettings::Create(&manager, "IOSRoot")),
          mImporter(zelsdk_2012_0::KZelImporter::Create(&manager, "check")),
          mScene(zelsdk_2012_0::KZelScene::Create(&manager, "Scene"))
    {
        if (mSettings) {
            manager.FillCommonIOSettings(*mSettings, true);
            manager.FillIOSettingsForReadersRegistered(*mSettings);
        }
        if (mImporter)
            mImporter->SetIOSettings(mSettings);
    }
    ~Zel5ReadCheck()
    {
        if (mScene)
            mScene->Destroy();
        if (mImporter)
            mImporter->Destroy();
        if (mSettings)
            mSettings->Destroy();
    }
    Zel5ReadCheck(const Zel5ReadCheck&) = delete;
    Zel5ReadCheck& operator=(const Zel5ReadCheck&) = delete;

    /// Empty when every promise held, else the first one broken.
    std::string Run(const std::string& bytes)
    {
        using namespace zelsdk_2012_0;
        if (!mSettings || !mImporter || !mScene)
            return "the check has its settings, importer and scene";
        std::string copy = bytes;
        KMemoryFile stream;
        if (!stream.Open(copy.empty() ? nullptr : &copy[0], copy.size(), copy.empty()))
            return "";
        std::string broken;
        const int objects = mManager.GetObjectCount();
        {
            KZelReaderZel reader(mManager, *mImporter, 0);
            const bool modelOption = mSettings->GetBoolProp("Import|AdvOptGrp|FileFormat|Zel|Model", true);
            if (!reader.FileOpen(&stream)) {
                if (reader.GetLastErrorID() < 0)
                    broken = "a file that does not open says why";
            } else {
                const std::string media = mFolder / "media";
                reader.SetEmbeddingExtractionFolder((media + "/").c_str());
                reader.GetReadOptions(true);
                // One scene serves every run (it is costly to make): each read clears it first.
                const bool read = reader.Read(mScene);
                if (!read && reader.GetLastErrorID() < 0)
                    broken = "a read that fails says why";
                reader.FileClose();
                if (broken.empty() && !stream.IsOpened())
                    broken = "the caller's stream stays open";
                if (broken.empty())
                    broken = OnlyInMedia(media);
                if (broken.empty() && copy != bytes)
                    broken = "the bytes read stay as they were";
                if (broken.empty() &&
                    mSettings->GetBoolProp("Import|AdvOptGrp|FileFormat|Zel|Model", !modelOption) != modelOption)
                    broken = "the options of nested documents come back";
            }
        }
        // What the read made outside the scene (documents, information, thumbnails) goes: one
        // manager serves every run. What is in the scene goes with the next read's clearing.
        for (int i = mManager.GetObjectCount() - 1; i >= objects; --i) {
            zelsdk_2012_0::KZelObject* object = mManager.GetObject(i);
            if (object && object != mScene && object->GetRootDocument() != mScene) {
                object->Destroy();
                i = mManager.GetObjectCount();
            }
        }
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(mFolder.Path(), ignored))
            std::filesystem::remove_all(entry.path(), ignored);
        return broken;
    }

private:
    /// Nothing but the media folder in the scratch folder.
    std::string OnlyInMedia(const std::string& media) const
    {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(mFolder.Path(), ignored)) {
            if (entry.path() != std::filesystem::path(media))
                return "embedded files stay in the media folder: " + entry.path().string();
        }
        return "";
    }

    zelsdk_2012_0::KZelSdkManager& mManager;
    zelsdk_2012_0::KZelIOSettings* mSettings;
    zelsdk_2012_0::KZelImporter* mImporter;
    zelsdk_2012_0::KZelScene* mScene;
    ScratchFolder mFolder;
};

} // namespace zeltest

#endif
