// The path functions, over a folder and a name taken from a file. Besides running every
// function, it checks the two promises the readers rely on: cleaning a cleaned path changes
// nothing, and a contained join never leaves its folder.

#include "fuzzinput.h"

#include "core/kpath.h"
#include "core/kutf.h"
#include "core/kzelmemoryallocator.h"
#include "support/pathchecks.h"

#include <cwchar>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

void SplitAndJoin(const char* path, int level)
{
    ExtractFileName(path, true);
    ExtractFileName(path, false);
    ExtractFileExtension(path);
    ExtractDirectory(path);
    ExtractDirectoryFromFilePath(path);
    ExtractDrive(path);
    ExtractParentDirectory(path, level);
    TestFileExtension(path, "xml");
    KString name;
    int index = 0;
    GetNameAndIndex(path, name, index);
    ChangeFileExtension(path, ".bak");
    GetIsRelativePath(path);
}

// The wide form cleans as the narrow one does, and never writes past its room.
void CleanWide(const char* path, size_t room)
{
    wchar_t* wide = nullptr;
    KZelUTF8ToWidechar(path, wide);
    if (!wide)
        return;
    std::vector<wchar_t> out(room + 1, L'#');
    KCleanPathW(out.data(), wide, room);
    zelfuzz::Check(out[room] == L'#', "the wide clean stays within its room");
    ZelSdkFree(wide);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zelfuzz::Input input(data, size);
    const std::string folder = input.Field();
    const std::string name = input.Field();
    const uint8_t choice = input.Byte();
    const std::string broken = zeltest::PathPromiseBroken(folder.c_str(), name.c_str());
    zelfuzz::Check(broken.empty(), broken);

    for (const std::string* path : {&folder, &name})
        SplitAndJoin(path->c_str(), static_cast<int8_t>(choice) / 16);
    MakeFullPathNoClean(folder.c_str(), name.c_str());
    MakeFullPath(folder.c_str(), name.c_str());
    KFullPath(name.c_str());
    GetRelativePath(folder.c_str(), name.c_str());
    GetRelativeFilePath(folder.c_str(), name.c_str());
    CleanWide(name.c_str(), choice % 32);

    std::vector<char> out(choice + 1, '#');
    KTranslateSubPath(out.data(), name.c_str(), folder.c_str(), "/new/base/", choice);
    zelfuzz::Check(out[choice] == '#', "a translated path stays within its room");
    return 0;
}
