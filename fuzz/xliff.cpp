// The XLIFF reader: a localization file read into a table, which is then walked.

#include "fuzzinput.h"

#include "assets/kzellocalization.h"
#include "core/kzelmemoryallocator.h"
#include "support/scratchfolder.h"

#include <memory>

using namespace zelsdk_2012_0;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Static, so one folder and one path serve every input of the run.
    static const zeltest::ScratchFolder folder;
    static const std::string path = folder / "fr.xlf";
    zeltest::WriteBytes(path, std::string(reinterpret_cast<const char*>(data), size));
    KZelLocalization* table = LoadXLIFF("fr", path.c_str());
    // A file that gives no table is an accepted outcome, not a failure.
    if (!table)
        return 0;
    KString id, source, target;
    // Ends at the first index the getter refuses; an entry with an empty id is looked up by its
    // source text.
    for (int i = 0; table->GetLocalizedMessageByIndex(i, &id, &source, &target); ++i)
        zelfuzz::Check(table->HasLocalizedMessage(id.IsEmpty() ? source : id), "an entry is found by its key");
    // Destructor first, while the storage still exists; ZelSdkFree then releases it.
    table->~KZelLocalization();
    ZelSdkFree(table);
    return 0;
}
