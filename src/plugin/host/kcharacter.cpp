#include "plugin/host/kcharacter.h"

#include "plugin/host/kmodel.h"

void KCharacter::AddModel(KModel* model, EPart part)
{
    if (model)
        mModels[part].push_back(model->GetPlugHdl());
}

std::vector<KModel*> KCharacter::GetModels(EPart part) const
{
    std::vector<KModel*> models;
    for (const HdlKPlug& handle : mModels[part]) {
        if (KPlug* plug = handle.HKPlug())
            models.push_back(static_cast<KModel*>(plug));
    }
    return models;
}

void SelectCharacterModels(bool select, KCharacter* character, bool skeleton, bool controlRig, bool extensions)
{
    if (!character)
        return;
    const bool wanted[] = {skeleton, controlRig, extensions};
    for (int part = KCharacter::eSkeleton; part <= KCharacter::eExtensions; ++part) {
        if (!wanted[part])
            continue;
        for (KModel* model : character->GetModels(static_cast<KCharacter::EPart>(part)))
            model->SetSelected(select);
    }
}
