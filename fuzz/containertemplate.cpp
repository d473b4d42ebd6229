// Container template files: the input is the file, read for the templates it extends by one
// template object of a manager that lives for the whole run.

#include "fuzzinput.h"

#include "manager/kzelsdkmanager.h"
#include "scene/kzelcontainertemplate.h"
#include "support/scratchfolder.h"
#include "support/templatechecks.h"

using namespace zelsdk_2012_0;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const zeltest::ScratchFolder folder;
    static const std::string path = folder / "template.xml";
    static KZelContainerTemplate* containerTemplate =
        KZelContainerTemplate::Create(KZelSdkManager::Create(), "template");
    zelfuzz::Check(containerTemplate != nullptr, "a template object is made");
    zeltest::WriteBytes(path, std::string(reinterpret_cast<const char*>(data), size));
    const std::string broken = zeltest::TemplatePromiseBroken(*containerTemplate, path);
    zelfuzz::Check(broken.empty(), broken);
    return 0;
}
