// Gobos of version-5 files: the lights' projected images and drawing switches, kept apart from
// the lights in a "GoboManager" section; lights with equal settings share one gobo.

#include "fileio/kzel.h"
#include "formats/native/kzelreaderzelimpl.h"
#include "formats/native/kzelwriterzelimpl.h"
#include "formats/native/kzelzel5takes.h"
#include "object/kzelobject.h"
#include "scene/kzellight.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <string>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// Carries each light's image path and three drawing switches to and from the "GoboManager" section
// by way of a temporary list of records. The reader fills that list from the "Gobo" fields first,
// then takes each "LightGobo" link, finds the light's node and the record by name, and copies the
// record into the light. The writer gathers records and node-to-name links from the scene's lights
// before it writes anything, so the records precede the links that name them.
struct GoboRecord
{
    KString mName;
    KString mPath;
    bool mDraw[3] = {false, false, false}; ///< ground projection, volumetric, front-facing volumetric
};

// The name takes no part, since each candidate is given its own and comparing it would stop all
// sharing. Paths differing in case alone count as equal, and the first light's spelling is the one
// written.
bool SameGobo(const GoboRecord& a, const GoboRecord& b)
{
    return a.mPath.CompareNoCase(b.mPath) == 0 && a.mDraw[0] == b.mDraw[0] && a.mDraw[1] == b.mDraw[1] &&
           a.mDraw[2] == b.mDraw[2];
}

} // namespace

// A missing scene or section is not an error: the result is true on every path.
bool KZel5ReadGobos(KZelReaderZelImpl& reader)
{
    KZel& zel = *reader.mZel;
    KZelScene* scene = reader.mScene;
    if (!scene || !zel.FieldReadBegin("GoboManager"))
        return true;
    if (zel.FieldReadBlockBegin()) {
        std::vector<GoboRecord> records;
        while (zel.FieldReadBegin("Gobo")) {
            if (zel.FieldReadBlockBegin()) {
                GoboRecord record;
                // The prefix comes off here and in the links below, so both sides of the name
                // comparison are bare names.
                record.mName = KZelObject::StripPrefix(zel.FieldReadS("GoboName", ""));
                record.mPath = zel.FieldReadS("GoboPath", "");
                // Without "DrawComponent" the switches are off.
                if (zel.FieldReadBegin("DrawComponent")) {
                    // The three values follow one another in the order of mDraw, the order in
                    // which the writer puts them out.
                    for (bool& draw : record.mDraw)
                        draw = zel.FieldReadB();
                    zel.FieldReadEnd();
                }
                records.push_back(record);
                zel.FieldReadBlockEnd();
            }
            zel.FieldReadEnd();
        }
        while (zel.FieldReadBegin("LightGobo")) {
            // Both names are unnamed values of one field, so the order of these two reads decides
            // which is the node and which the gobo.
            const KString nodeName = KZelObject::StripPrefix(zel.FieldReadS());
            const KString goboName = KZelObject::StripPrefix(zel.FieldReadS());
            KZelNode* root = scene->GetRootNode();
            KZelNode* node = root ? root->FindChild(nodeName.Buffer(), true, false) : nullptr;
            KZelLight* light = node ? node->GetLight() : nullptr;
            const GoboRecord* found = nullptr;
            // With duplicate gobo names the first record wins.
            for (const GoboRecord& record : records) {
                if (record.mName == goboName) {
                    found = &record;
                    break;
                }
            }
            // A link whose node, light or gobo cannot be found changes nothing, and reading goes
            // on with the next.
            if (light && found) {
                light->FileName.Set(found->mPath);
                light->DrawGroundProjection.Set(found->mDraw[0]);
                light->DrawVolumetricLight.Set(found->mDraw[1]);
                light->DrawFrontFacingVolumetricLight.Set(found->mDraw[2]);
            }
            zel.FieldReadEnd();
        }
        zel.FieldReadBlockEnd();
    }
    zel.FieldReadEnd();
    return true;
}

bool KZel5WriteGobos(KZelWriterZelImpl& writer, KZelScene& scene)
{
    KZel& zel = *writer.mZel;
    std::vector<GoboRecord> records;
    std::vector<std::pair<KZelNode*, KString>> pairs;
    const int lights = scene.GetSrcObjectCount(KZelLight::ClassId);
    for (int i = 0; i < lights; ++i) {
        KZelLight* light = KZelCheckedCast<KZelLight>(scene.GetSrcObject(KZelLight::ClassId, i));
        if (!light)
            continue;
        GoboRecord candidate;
        // The number is the light's index, not the record's: if lights 0 and 1 match and light 2
        // differs, the names are "gobo-0" and "gobo-2". Gaps do no harm, as names need only be
        // distinct.
        candidate.mName = (std::string("gobo-") + std::to_string(i)).c_str();
        candidate.mPath = light->FileName.Get();
        candidate.mDraw[0] = light->DrawGroundProjection.Get();
        candidate.mDraw[1] = light->DrawVolumetricLight.Get();
        candidate.mDraw[2] = light->DrawFrontFacingVolumetricLight.Get();
        KString name = candidate.mName;
        bool shared = false;
        for (const GoboRecord& record : records) {
            if (SameGobo(record, candidate)) {
                name = record.mName;
                shared = true;
                break;
            }
        }
        if (!shared)
            records.push_back(candidate);
        pairs.emplace_back(light->GetNode(0), name);
    }
    zel.FieldWriteBegin("GoboManager");
    zel.FieldWriteBlockBegin();
    // Records go out last to first; the reader above matches them by name and does not depend on
    // their order.
    for (auto record = records.rbegin(); record != records.rend(); ++record) {
        zel.FieldWriteBegin("Gobo");
        zel.FieldWriteBlockBegin();
        zel.FieldWriteI("Version", 250);
        zel.FieldWriteS("GoboName", record->mName);
        zel.FieldWriteS("GoboPath", record->mPath);
        zel.FieldWriteBegin("DrawComponent");
        for (bool draw : record->mDraw)
            zel.FieldWriteI(draw ? 1 : 0);
        zel.FieldWriteEnd();
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
    for (const auto& pair : pairs) {
        // A light without a node has nothing to be named by, so its link is left out although its
        // record has been written.
        if (!pair.first)
            continue;
        zel.FieldWriteBegin("LightGobo");
        zel.FieldWriteS(pair.first->GetNameWithNameSpacePrefix());
        zel.FieldWriteS(pair.second);
        zel.FieldWriteEnd();
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    return true;
}

} // namespace zelsdk_2012_0
