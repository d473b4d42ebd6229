// Where the version-5 writer's frame reaches the section writers of the object families. A
// null entry writes nothing.

#include "formats/native/kzelwriterzelimpl.h"
#include "formats/native/kzelzel5characters.h"
#include "formats/native/kzelzel5rigging.h"
#include "formats/native/kzelzel5takes.h"

namespace zelsdk_2012_0 {

// The models, the producer cameras' fields and the "Switcher" section are written in
// kzelwriterzelmodels.cpp, the takes in kzelwriterzeltakes.cpp, the gobos in kzelzel5gobos.cpp, the
// media in kzelwriterzelshading.cpp, the poses in kzelzel5poses.cpp, the constraints in
// kzelzel5constraints.cpp, the characters in kzelzel5characters.cpp.
KZel5WriteStep KZel5WriteSections::Takes() { return &KZel5WriteTakes; }
KZel5WriteStep KZel5WriteSections::Gobos() { return &KZel5WriteGobos; }
KZel5WriteStep KZel5WriteSections::Characters() { return &KZel5WriteCharacterSections; }
KZel5WriteStep KZel5WriteSections::SceneGenericPersistence() { return &KZel5WriteSceneGenericPersistence; }
KZel5WriteStep KZel5WriteSections::Constraints() { return &KZel5WriteConstraints; }

} // namespace zelsdk_2012_0
