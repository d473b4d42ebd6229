#ifndef ZEL_TESTS_SUPPORT_ASSETDESCRIPTIONCHECKS_H
#define ZEL_TESTS_SUPPORT_ASSETDESCRIPTIONCHECKS_H

// The promises of the asset builder over an outside description document, checked by the
// asset-description fuzz target and by the assets suite replaying its inputs.

#include "assets/builder/kzelassetbuilder.h"
#include "assets/kzellibrary.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzelmessage.h"
#include "support/assetdescriptiondtd.h"
#include "support/scratchfolder.h"

#include <filesystem>
#include <string>

namespace zeltest {

/// Files beside and above the folder the input is written to. Those above hold an asset and a
/// value whose names must never reach a library: they lie outside the library's folder.
inline void PrepareAssetDescriptionFolder(const std::string& session)
{
    namespace fs = std::filesystem;
    const std::string dtd = AssetDescriptionDtd();
    fs::create_directories(session + "/work/sub");
    WriteBytes(session + "/asset.dtd", dtd);
    WriteBytes(session + "/work/asset.dtd", dtd);
    WriteBytes(session + "/work/sub/asset.dtd", dtd);
    const std::string head = "<?xml version=\"1.0\"?>\n";
    WriteBytes(session + "/outside.aml", head + "<!DOCTYPE library SYSTEM \"asset.dtd\"><library><asset>"
                                                "<name val=\"o\"/><UID val=\"Outside\"/><type val=\"material\"/>"
                                                "</asset></library>");
    WriteBytes(session + "/outside.xml", head + "<!DOCTYPE values SYSTEM \"asset.dtd\"><values><Properties>"
                                                "<float name=\"OutsideValue\" val=\"1\"/></Properties></values>");
    WriteBytes(session + "/work/v.xml", head + "<!DOCTYPE values SYSTEM \"asset.dtd\"><values><Properties>"
                                               "<float name=\"f\" val=\"1\"/><choice name=\"c\" val=\"1\">"
                                               "<choicevalue name=\"a\"/><choicevalue name=\"b\"/></choice>"
                                               "</Properties></values>");
    WriteBytes(session + "/work/sub/more.aml", head + "<!DOCTYPE library SYSTEM \"asset.dtd\"><library><asset>"
                                                      "<name val=\"m\"/><UID val=\"More\"/><type val=\"map\"/>"
                                                      "</asset></library>");
    WriteBytes(session + "/work/w.ui", head + "<!DOCTYPE brxui SYSTEM \"asset.dtd\"><brxui><PageInfo><Title>T"
                                              "</Title></PageInfo><Fields><Boolean id=\"b\"/></Fields></brxui>");
}

/// Empty when the builder kept its promises over the document: it answered, and nothing of the
/// files outside the folder reached the library.
inline std::string CheckAssetDescription(zelsdk_2012_0::KZelSdkManager& manager, const std::string& session,
                                         const std::string& document)
{
    using namespace zelsdk_2012_0;
    WriteBytes(session + "/work/assetDesc.aml", document);
    const int objects = manager.GetObjectCount();
    {
        KZelAssetBuilder builder(manager);
        KZelLibrary* library = builder.GetLibrary();
        if (!library)
            return "no library";
        builder.createMaterials((session + "/work").c_str(), "assetDesc.aml");
        if (library->GetRootProperty().FindSrcObject("Outside"))
            return "an asset of a document outside the folder was read";
        const int count = library->GetShadingObjectCount();
        for (int i = 0; i < count; ++i) {
            const KZelObject* object = library->GetShadingObject(i);
            if (!object)
                return "a shading object is missing";
            if (object->FindProperty("OutsideValue").IsValid())
                return "a value of a document outside the folder was read";
        }
    }
    if (manager.GetObjectCount() != objects) {
        std::string left = "the builder left objects behind:";
        for (int i = objects; i < manager.GetObjectCount(); ++i)
            left += std::string(" ") + manager.GetObject(i)->GetClassId().GetName() + ":" + manager.GetObject(i)->GetName();
        return left;
    }
    return "";
}

} // namespace zeltest

#endif
