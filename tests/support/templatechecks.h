#ifndef ZEL_TESTS_SUPPORT_TEMPLATECHECKS_H
#define ZEL_TESTS_SUPPORT_TEMPLATECHECKS_H

#include "core/karraytemplate.h"
#include "core/kstring.h"
#include "core/kzelmemoryallocator.h"
#include "scene/kzelcontainertemplate.h"

#include <string>
#include <vector>

namespace zeltest {

/// The paths a template file gives, the strings freed.
inline std::vector<std::string> TemplatePaths(zelsdk_2012_0::KZelContainerTemplate& containerTemplate,
                                              const std::string& path)
{
    using namespace zelsdk_2012_0;
    KArrayTemplate<KString*> paths;
    containerTemplate.ParseTemplateFile(path.c_str(), paths);
    std::vector<std::string> texts;
    for (int i = 0; i < paths.GetCount(); ++i) {
        texts.push_back(paths[i] ? paths[i]->Buffer() : "(null)");
        ZelSdkFreeObject(paths[i]);
    }
    return texts;
}

/// What reading a template file promises, checked by the template fuzz target and by the
/// suite that replays its regressions: no path is null, reading again gives the same paths,
/// and the template's own list of extended templates is left as it was. The empty text when
/// all hold, else what failed.
inline std::string TemplatePromiseBroken(zelsdk_2012_0::KZelContainerTemplate& containerTemplate,
                                         const std::string& path)
{
    containerTemplate.ClearExtendTemplatePath();
    containerTemplate.AddExtendTemplatePath("own");
    const std::vector<std::string> first = TemplatePaths(containerTemplate, path);
    for (const std::string& text : first) {
        if (text == "(null)")
            return "a null path";
    }
    if (TemplatePaths(containerTemplate, path) != first)
        return "a second reading differs";
    if (containerTemplate.GetExtendTemplateCount() != 1 ||
        std::string(containerTemplate.GetExtendTemplatePathAt(0)) != "own")
        return "the template's own paths changed";
    return std::string();
}

} // namespace zeltest

#endif
