#ifndef ZEL_TESTS_SUPPORT_STUBIO_H
#define ZEL_TESTS_SUPPORT_STUBIO_H

#include "io/kzelreader.h"
#include "io/kzelwriter.h"

namespace zeltest {

/// A reader whose format operations all succeed and do nothing, for tests of the base.
class StubReader : public zelsdk_2012_0::KZelReader
{
public:
    StubReader(zelsdk_2012_0::KZelSdkManager& manager, int id) : KZelReader(manager, id) {}
    using KZelReader::FileOpen;
    bool FileOpen(char*) override { return true; }
    bool FileClose() override { return true; }
    bool IsFileOpen() override { return false; }
    bool GetReadOptions(bool) override { return true; }
    bool Read(zelsdk_2012_0::KZelDocument*) override { return true; }
};

/// A writer whose format operations all succeed and do nothing, for tests of the base.
class StubWriter : public zelsdk_2012_0::KZelWriter
{
public:
    StubWriter(zelsdk_2012_0::KZelSdkManager& manager, int id) : KZelWriter(manager, id) {}
    bool FileCreate(char*) override { return true; }
    bool FileClose() override { return true; }
    bool IsFileOpen() override { return false; }
    void GetWriteOptions() override {}
    bool Write(zelsdk_2012_0::KZelDocument*) override { return true; }
    bool PreprocessScene(zelsdk_2012_0::KZelScene&) override { return true; }
    bool PostprocessScene(zelsdk_2012_0::KZelScene&) override { return true; }
};

} // namespace zeltest

#endif
