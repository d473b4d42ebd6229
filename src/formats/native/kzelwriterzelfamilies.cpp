// Where the version-5 writer's frame reaches the section writers of the object families. A
// null entry writes nothing.

#include "formats/native/kzelwriterzelimpl.h"

namespace zelsdk_2012_0 {

// The models are written in kzelwriterzelmodels.cpp. The media, switcher, take, gobo, character, pose and constraint sections, and the
// producer cameras' model and camera fields, are written by their own Parts' writers, still
// to come.
KZel5MediaWriter KZel5WriteSections::Media() { return nullptr; }
KZel5WriteStep KZel5WriteSections::Switcher() { return nullptr; }
KZel5WriteStep KZel5WriteSections::Takes() { return nullptr; }
KZel5WriteStep KZel5WriteSections::Gobos() { return nullptr; }
KZel5WriteStep KZel5WriteSections::Characters() { return nullptr; }
KZel5WriteStep KZel5WriteSections::SceneGenericPersistence() { return nullptr; }
KZel5WriteStep KZel5WriteSections::Constraints() { return nullptr; }
KZel5CameraWriter KZel5WriteSections::ProducerCamera() { return nullptr; }

} // namespace zelsdk_2012_0
