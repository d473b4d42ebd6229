#ifndef ZEL_TESTS_SUPPORT_ZELREADCHECK_H
#define ZEL_TESTS_SUPPORT_ZELREADCHECK_H

// The frame the native readers' checks share: arbitrary bytes read the way the importer drives
// a reader (open from a stream, options, read into a scene, close), then what the read made is
// destroyed and the scratch folder emptied. Whatever the bytes, an open and a read either succeed
// or say why, the caller's stream stays open and embedded files go nowhere but the extraction
// folder. Each format's check adds its own promises through the hooks.

#include "scratchfolder.h"

#include "core/kfile.h"
#include "io/kzelimporter.h"
#include "io/kzeliosettings.h"
#include "io/kzelreader.h"
#include "manager/kzelsdkmanager.h"
#include "scene/kzelscene.h"

#include <filesystem>
#include <set>
#include <string>
#include <system_error>

namespace zeltest {

class ZelReadCheck
{
public:
    explicit ZelReadCheck(zelsdk_2012_0::KZelSdkManager& manager)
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
    virtual ~ZelReadCheck()
    {
        if (mScene)
            mScene->Destroy();
        if (mImporter)
            mImporter->Destroy();
        if (mSettings)
            mSettings->Destroy();
    }
    ZelReadCheck(const ZelReadCheck&) = delete;
    ZelReadCheck& operator=(const ZelReadCheck&) = delete;

    /// Sets an import option under "Import|AdvOptGrp|FileFormat|Zel|" for the reads that follow.
    void SetNativeOption(const char* name, bool value)
    {
        if (mSettings)
            mSettings->SetBoolProp((std::string("Import|AdvOptGrp|FileFormat|Zel|") + name).c_str(), value);
    }

protected:
    /// After the reader is made, before it opens the file.
    virtual void BeforeOpen() {}
    /// After the read into the scene, the file still open; empty when the format's promises held.
    virtual std::string AfterRead(zelsdk_2012_0::KZelReader&) { return ""; }
    /// After the close, when every shared promise held; the bytes read and the bytes given.
    virtual std::string AfterClose(const std::string&, const std::string&) { return ""; }

    /// Empty when every promise held, else the first one broken.
    template <typename Reader>
    std::string RunWith(const std::string& bytes)
    {
        using namespace zelsdk_2012_0;
        if (!mSettings || !mImporter || !mScene)
            return "the check has its settings, importer and scene";
        std::string copy = bytes;
        KMemoryFile stream;
        if (!stream.Open(copy.empty() ? nullptr : &copy[0], copy.size(), copy.empty()))
            return "";
        std::string broken;
        // Destroying a scene leaves the manager's lists in address order, so what was there
        // before is known by identity, not by position.
        std::set<const zelsdk_2012_0::KZelObject*> before;
        for (int i = 0; i < mManager.GetObjectCount(); ++i)
            before.insert(mManager.GetObject(i));
        {
            Reader reader(mManager, *mImporter, 0);
            BeforeOpen();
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
                const std::string own = AfterRead(reader);
                if (broken.empty())
                    broken = own;
                reader.FileClose();
                if (broken.empty() && !stream.IsOpened())
                    broken = "the caller's stream stays open";
                if (broken.empty())
                    broken = OnlyInMedia(media);
                if (broken.empty())
                    broken = AfterClose(copy, bytes);
            }
        }
        // What the read made outside the scene (documents, information, thumbnails) goes: one
        // manager serves every run. What is in the scene goes with the next read's clearing.
        for (int i = mManager.GetObjectCount() - 1; i >= 0; --i) {
            zelsdk_2012_0::KZelObject* object = mManager.GetObject(i);
            if (object && before.count(object) == 0 && object != mScene && object->GetRootDocument() != mScene) {
                object->Destroy();
                i = mManager.GetObjectCount();
            }
        }
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(mFolder.Path(), ignored))
            std::filesystem::remove_all(entry.path(), ignored);
        return broken;
    }

    zelsdk_2012_0::KZelSdkManager& mManager;
    zelsdk_2012_0::KZelIOSettings* mSettings;
    zelsdk_2012_0::KZelImporter* mImporter;
    zelsdk_2012_0::KZelScene* mScene;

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

    ScratchFolder mFolder;
};

} // namespace zeltest

#endif
