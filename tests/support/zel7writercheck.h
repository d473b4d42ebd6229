#ifndef ZEL_TESTS_SUPPORT_ZEL7WRITERCHECK_H
#define ZEL_TESTS_SUPPORT_ZEL7WRITERCHECK_H

// Writes a scene made from arbitrary bytes with the version-7 writer and reads the file back:
// whatever the names and values, a write either says why it failed or gives a file that opens,
// whose every record reads, and whose models carry the nodes' names. The writer's fuzz target
// and the formats suite (replaying the inputs that once failed) check the same promises.
//
// Input: a mode byte (bit 0 binary, bit 1 file version 7100, bit 2 no gathering of external
// documents), then per node (at most 8) its name and a text value, each up to a zero byte,
// and 8 bytes of a double value.

#include "leftbehind.h"
#include "zelreadall.h"

#include "core/kzelmemoryallocator.h"
#include "fileio/kzel.h"
#include "formats/native/kzelnativereader.h"
#include "formats/native/kzelwriterzel7.h"
#include "io/kzelexporter.h"
#include "io/kzeliosettings.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzeldatatype.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zeltest {

class Zel7WriterCheck
{
public:
    explicit Zel7WriterCheck(zelsdk_2012_0::KZelSdkManager& manager)
        : mManager(manager), mSettings(zelsdk_2012_0::KZelIOSettings::Create(&manager, "IOSRoot")),
          mExporter(zelsdk_2012_0::KZelExporter::Create(&manager, "check")),
          mScene(zelsdk_2012_0::KZelScene::Create(&manager, "Scene"))
    {
        if (mExporter)
            mExporter->SetIOSettings(mSettings);
        // The first write makes the scene's evaluator, kept with the scene: made here, it is
        // not taken for something an input left behind.
        if (mScene)
            mScene->GetEvaluator();
    }
    ~Zel7WriterCheck()
    {
        if (mScene)
            mScene->Destroy();
        if (mExporter)
            mExporter->Destroy();
        if (mSettings)
            mSettings->Destroy();
    }
    Zel7WriterCheck(const Zel7WriterCheck&) = delete;
    Zel7WriterCheck& operator=(const Zel7WriterCheck&) = delete;

    /// Empty when every promise held, else the first one broken.
    std::string Run(const std::string& input)
    {
        using namespace zelsdk_2012_0;
        if (!mExporter || !mSettings || !mScene)
            return "the check has its exporter and scene";
        const ObjectsAtStart start(mManager);
        size_t at = 0;
        const unsigned char mode = input.empty() ? 0 : static_cast<unsigned char>(input[at++]);
        const bool binary = (mode & 1) != 0;
        mSettings->SetBoolProp("Export|AdvOptGrp|Zel|COLLAPSE EXTERNALS", (mode & 4) == 0);

        // One scene serves every run (it is costly to make); each run brings its own nodes.
        KZelScene* scene = mScene;
        std::vector<KZelNode*> nodes;
        std::vector<std::string> names;
        while (at < input.size() && names.size() < 8) {
            names.push_back(Field(input, at));
            KZelNode* node = KZelNode::Create(scene, names.back().c_str());
            scene->GetRootNode()->AddChild(node);
            nodes.push_back(node);
            KZelTypedProperty<KString> text(KZelProperty::Create(node, DTString, "Text"));
            text.ModifyFlag(ZelPropertyFlags::eZelUser, true);
            text.Set(KString(Field(input, at).c_str()));
            double value = 0.0;
            const size_t bytes = std::min(sizeof value, input.size() - at);
            std::memcpy(&value, input.data() + at, bytes);
            at += bytes;
            KZelProperty number = KZelProperty::Create(node, DTDouble, "Value");
            number.ModifyFlag(ZelPropertyFlags::eZelUser, true);
            number.ModifyFlag(ZelPropertyFlags::eZelAnimatable, true);
            number.Set(&value, eZelTypeDouble, false);
        }

        std::string broken;
        KZelWriterZel7 writer(mManager, *mExporter, binary ? 1 : 0, 0);
        writer.SetFileExportVersion((mode & 2) ? "ZEL201100" : "ZEL201200");
        KZel engine;
        engine.Zel7Support(true);
        engine.ProjectCreate(nullptr, 0, nullptr, binary, false);
        const bool written = writer.Write(scene, &engine);
        if (!written && writer.GetLastErrorID() < 0)
            broken = "a failed write says why";
        void* block = nullptr;
        uint32_t size = 0;
        const bool closed = engine.ProjectClose(&block, &size);
        const std::string file = block ? std::string(static_cast<const char*>(block), size) : std::string();
        ZelSdkFree(block);
        if (written && !closed)
            broken = "a written file closes";
        if (written && broken.empty())
            broken = ReadWrittenModels(file, names, binary, true);
        for (KZelNode* node : nodes)
            node->Destroy();
        return broken.empty() ? start.Left() : broken;
    }

private:
    static std::string Field(const std::string& input, size_t& at)
    {
        const size_t end = std::min(input.find('\0', at), input.size());
        std::string field = input.substr(at, end - at);
        at = end < input.size() ? end + 1 : end;
        return field;
    }

    zelsdk_2012_0::KZelSdkManager& mManager;
    zelsdk_2012_0::KZelIOSettings* mSettings;
    zelsdk_2012_0::KZelExporter* mExporter;
    zelsdk_2012_0::KZelScene* mScene;
};

} // namespace zeltest

#endif
