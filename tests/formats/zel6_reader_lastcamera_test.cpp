// The last camera record's vectors belong to each version-6 reader: two reads on two threads
// each restore their producer camera from their own record.

#include "zel6_reader_fixture.h"

#include "fileio/kzel.h"
#include "core/kzelprogress.h"
#include "io/kzeliosettings.h"
#include "formats/native/kzelzel6lastcamera.h"
#include "scene/kzelcamera.h"
#include "scene/kzelglobalcamerasettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace {

using namespace zel6readertest;

class Zel6LastCameraConcurrency : public Zel6ReaderTest
{
};

/// A producer camera whose property block moves it away from its record's legacy position,
/// after many other cameras, so that two reads overlap.
std::string WriteProducers(const std::string& path, double legacy)
{
    return MakeFile6(path, [&](KZel& zel) {
        WriteDefinitions6(zel, {"Model"});
        WriteObjects6(zel, [&] {
            const auto camera = [&](const std::string& name, double position) {
                WriteObject6(zel, "Model", name.c_str(), "Camera", [&] {
                    const double values[3] = {position, position, position};
                    zel.FieldWrite3D("Position", values);
                    WriteBlock(zel, "Properties70", [&] {
                        WriteProperty(zel, "Position", "Vector", "", "A",
                                      [&] { zel.FieldWriteD(-1.0), zel.FieldWriteD(-1.0), zel.FieldWriteD(-1.0); });
                    });
                });
            };
            for (int i = 0; i < 40; ++i)
                camera("Model::Shot" + std::to_string(i), 1000.0 + i);
            camera("Model::Producer Front", legacy);
        });
    }, true);
}

/// One read on a manager of its own, as a thread of an application does it; the producer
/// camera's position, or NaN when the read failed.
double ReadOwn(const std::string& path)
{
    KZelSdkManager* manager = KZelSdkManager::Create();
    KZelIOSettings* settings = KZelIOSettings::Create(manager, "IOSRoot");
    manager->FillCommonIOSettings(*settings, true);
    manager->FillIOSettingsForReadersRegistered(*settings);
    KZelImporter* importer = KZelImporter::Create(manager, "importer");
    importer->SetIOSettings(settings);
    KZelScene* scene = KZelScene::Create(manager, "Read");
    double position = std::nan("");
    {
        KZelReaderZel6 reader(*manager, *importer, 0);
        std::vector<char> name(path.begin(), path.end());
        name.push_back('\0');
        if (reader.FileOpen(name.data()) && reader.GetReadOptions(true) && reader.Read(scene))
            position = scene->GlobalCameraSettings().GetCameraProducerFront()->Position.Get()[0];
    }
    manager->Destroy();
    return position;
}

/// A manager of its own with what one read needs, as a thread of an application has it.
struct OwnRead
{
    explicit OwnRead(const std::string& path)
    {
        mManager = KZelSdkManager::Create();
        KZelIOSettings* settings = KZelIOSettings::Create(mManager, "IOSRoot");
        mManager->FillIOSettingsForReadersRegistered(*settings);
        KZelImporter* importer = KZelImporter::Create(mManager, "importer");
        importer->SetIOSettings(settings);
        mScene = KZelScene::Create(mManager, "Read");
        mReader.reset(new KZelReaderZel6(*mManager, *importer, 0));
        std::vector<char> name(path.begin(), path.end());
        name.push_back('\0');
        mOpened = mReader->FileOpen(name.data()) && mReader->GetReadOptions(true);
    }
    ~OwnRead()
    {
        mReader.reset();
        mManager->Destroy();
    }
    /// The producer camera's position after the read; NaN when it failed.
    double Read()
    {
        if (!mOpened || !mReader->Read(mScene))
            return std::nan("");
        return mScene->GlobalCameraSettings().GetCameraProducerFront()->Position.Get()[0];
    }

    KZelSdkManager* mManager = nullptr;
    KZelScene* mScene = nullptr;
    std::unique_ptr<KZelReaderZel6> mReader;
    bool mOpened = false;
};

/// What runs when the first read reaches its producer camera's properties.
std::function<void()> gInTheMiddle;

bool OnProgress(float, KString status)
{
    if (gInTheMiddle && status == "Producer Front") {
        gInTheMiddle();
        gInTheMiddle = nullptr;
    }
    return true;
}

TEST_F(Zel6LastCameraConcurrency, TwoReadersKeepTheirOwnVectors)
{
    OwnRead one(WriteProducers(Path("one.zel"), 1.0));
    OwnRead two(WriteProducers(Path("two.zel"), 2.0));
    // The second read runs on its own thread, whole, between the first one's camera record and
    // the properties after it: with vectors shared by the process the first would take the
    // second's.
    double positions[2] = {0.0, 0.0};
    gInTheMiddle = [&] {
        std::thread second([&] { positions[1] = two.Read(); });
        second.join();
    };
    KZelProgress progress;
    progress.SetProgressCallback(&OnProgress);
    one.mReader->SetProgressHandler(&progress);
    std::thread first([&] { positions[0] = one.Read(); });
    first.join();
    EXPECT_EQ(gInTheMiddle, nullptr) << "the second read ran inside the first";
    EXPECT_EQ(positions[0], 1.0);
    EXPECT_EQ(positions[1], 2.0);
    EXPECT_EQ(gZel6LastCamera.mPosition[0], 0.0);
    one.mReader->SetProgressHandler(nullptr);
}

// Two whole reads, each with its manager, on two threads that overlap as they happen to.
TEST_F(Zel6LastCameraConcurrency, TwoReadsOverlapFreely)
{
    const std::string paths[2] = {WriteProducers(Path("one.zel"), 1.0), WriteProducers(Path("two.zel"), 2.0)};
    double positions[2] = {0.0, 0.0};
    std::thread threads[2];
    for (int i = 0; i < 2; ++i) {
        threads[i] = std::thread([&, i] { positions[i] = ReadOwn(paths[i]); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(positions[0], 1.0);
    EXPECT_EQ(positions[1], 2.0);
    EXPECT_EQ(gZel6LastCamera.mPosition[0], 0.0);
}

} // namespace
