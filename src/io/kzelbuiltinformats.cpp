// The formats every IO plug-in registry is born with, and the native reader factory that
// picks the reader of a native file's major version.

#include "io/kzelbuiltinformats.h"

#include "core/kstring.h"
#include "core/kzelmemoryallocator.h"
#include "fileio/kzelfileheaderinfo.h"
#include "io/kzelexporter.h"
#include "io/kzelimporter.h"
#include "io/kzeliopluginregistry.h"
#include "io/kzelreader.h"
#include "io/kzelwriter.h"

namespace zelsdk_2012_0 {

namespace {

typedef KZelIOPluginRegistry Registry;
typedef KZelBuiltInFormats Slots;

// ---------------------------------------------------------------------------------------
// Texts. The registry points into them for its whole life.

const char* const kZel7Versions[] = {"ZEL201200", "ZEL201100", nullptr};
const char* const kZel7Labels[] = {"ZEL 2012", "ZEL 2011", nullptr};
const char* const kZel7Compatibility[] = {
    "Compatible with Brixtane 2012 applications and 2012 ZEL plug-ins",
    "Compatible with Brixtane 2011 applications and 2011 ZEL plug-ins",
    nullptr,
};
const char* const kZel6Versions[] = {"ZEL201000", "ZEL200900", "ZEL200611", nullptr};
const char* const kZel6Labels[] = {"ZEL 2010", "ZEL 2009", "ZEL 2006", nullptr};
const char* const kZel6Compatibility[] = {
    "Compatible with Brixtane 2010 applications, 2010 ZEL plug-ins and Animora 2009",
    "Compatible with Brixtane 2009 applications and 2009 ZEL plug-ins",
    "Compatible with Brixtane 2006 ZEL plug-ins and Animora 7.5, 7.0, 6.0",
    nullptr,
};
const KZelNativeVersions kZel7 = {kZel7Versions, kZel7Labels, kZel7Compatibility};
const KZelNativeVersions kZel6 = {kZel6Versions, kZel6Labels, kZel6Compatibility};

const bool kIsNative = true;

/// A group's extensions and descriptions, null-terminated.
struct Texts
{
    const char* mExtensions[4];
    const char* mDescriptions[4];
};

constexpr Texts kZelReader = {{"zel"}, {"ZEL (*.zel)"}};
constexpr Texts kZel7Writers = {{"zel", "zel", "zel"},
                                {"ZEL binary (*.zel)", "ZEL ascii (*.zel)", "ZEL encrypted (*.zel)"}};
constexpr Texts kZel6Writers = {{"zel", "zel", "zel"},
                                {"ZEL 6.0 binary (*.zel)", "ZEL 6.0 ascii (*.zel)", "ZEL 6.0 encrypted (*.zel)"}};
constexpr Texts kDxf = {{"dxf"}, {"Draftel DXF (*.dxf)"}};
constexpr Texts kObj = {{"obj"}, {"Orlen OBJ (*.obj)"}};
constexpr Texts k3ds = {{"3ds"}, {"Vectrum 3DS (*.3ds)"}};
constexpr Texts kCollada = {{"dae"}, {"Collada DAE (*.dae)"}};
constexpr Texts kBvh = {{"bvh"}, {"Biovision BVH (*.bvh)"}};
constexpr Texts kHtr = {{"htr"}, {"Motion Analysis HTR (*.htr)"}};
constexpr Texts kTrc = {{"trc"}, {"Motion Analysis TRC (*.trc)"}};
constexpr Texts kAsf = {{"asf"}, {"Acclaim ASF (*.asf)"}};
constexpr Texts kAmc = {{"amc"}, {"Acclaim AMC (*.amc)"}};
constexpr Texts kC3d = {{"c3d"}, {"Vicon C3D (*.c3d)"}};
constexpr Texts kAoa = {{"aoa"}, {"Adaptive Optics AOA (*.aoa)"}};
constexpr Texts kMcd = {{"mcd"}, {"Superfluo MCD (*.mcd)"}};

void* List(const char* const* texts) { return const_cast<char**>(texts); }

// ---------------------------------------------------------------------------------------
// Info callbacks

template <const Texts& T>
void* FormatInfo(Registry::KInfoRequest request, int)
{
    switch (request) {
    case Registry::eRequestExtensions:
        return List(T.mExtensions);
    case Registry::eRequestDescriptions:
        return List(T.mDescriptions);
    default:
        return nullptr;
    }
}

void* NativeReaderInfo(Registry::KInfoRequest request, int subId)
{
    if (request == Registry::eRequestIsNative)
        return const_cast<bool*>(&kIsNative);
    return FormatInfo<kZelReader>(request, subId);
}

/// The three forms of a native writer group (binary, ASCII, encrypted) share its lists.
constexpr int kNativeWriterForms = 3;

template <const Texts& T, const KZelNativeVersions& V>
void* NativeWriterInfo(Registry::KInfoRequest request, int subId)
{
    const bool form = subId >= 0 && subId < kNativeWriterForms;
    switch (request) {
    case Registry::eRequestVersions:
        return form ? List(V.mVersions) : nullptr;
    case Registry::eRequestCompatibility:
        return form ? List(V.mCompatibility) : nullptr;
    case Registry::eRequestLabels:
        return form ? List(V.mLabels) : nullptr;
    case Registry::eRequestIsNative:
        return const_cast<bool*>(&kIsNative);
    default:
        return FormatInfo<T>(request, subId);
    }
}

// ---------------------------------------------------------------------------------------
// Create callbacks

/// A format's reader (IO the importer) or writer (IO the exporter), with the settings of
/// the importer or exporter that asked.
template <auto Slot, typename IO>
auto CreateFormat(KZelSdkManager& manager, IO& io, int, int id)
{
    auto made = *Slot ? (*Slot)(manager, id) : nullptr;
    if (made)
        made->SetIOSettings(io.GetIOSettings());
    return made;
}

/// The write modes of a native group's forms, in description order: binary, ASCII, encrypted.
constexpr int kNativeWriteModes[kNativeWriterForms] = {1, 0, 2};

template <Slots::NativeWriterFactory* Slot>
KZelWriter* CreateNativeWriter(KZelSdkManager& manager, KZelExporter& exporter, int subId, int writerId)
{
    if (subId < 0 || subId >= kNativeWriterForms || !*Slot)
        return nullptr;
    return (*Slot)(manager, exporter, kNativeWriteModes[subId], writerId);
}

KZelReader* MakeNative(Slots::NativeReaderFactory factory, KZelSdkManager& manager, KZelImporter& importer,
                       int readerId)
{
    return factory ? factory(manager, importer, readerId) : nullptr;
}

/// What one probe reader found: the major version of the file it opened, or why it could not.
/// A probe asked to keep its reader hands over the reader still open when it opened the file.
struct Probe
{
    bool mOpened = false;
    int mMajor = 0;
    int mError = -1;
    KZelReader* mKept = nullptr;
};

Probe ProbeWith(Slots::NativeReaderFactory factory, KZelSdkManager& manager, KZelImporter& importer, int readerId,
                const KString& name, KFile* stream, bool keep)
{
    Probe probe;
    KZelReader* reader = MakeNative(factory, manager, importer, readerId);
    if (!reader)
        return probe;
    KString writableName(name);
    probe.mOpened = name.IsEmpty() ? reader->FileOpen(stream) : reader->FileOpen(writableName.Buffer());
    if (probe.mOpened) {
        int minor = 0, revision = 0;
        reader->GetVersion(probe.mMajor, minor, revision);
        if (keep) {
            probe.mKept = reader;
            return probe;
        }
        reader->FileClose();
    } else {
        probe.mError = reader->GetLastErrorID();
    }
    ZelSdkFreeObject(reader);
    return probe;
}

/// The reader a probe picked: the one it kept open, else a new one for the importer to open.
KZelReader* Picked(Probe& probe, Slots::NativeReaderFactory factory, KZelSdkManager& manager, KZelImporter& importer,
                   int readerId)
{
    KZelReader* kept = probe.mKept;
    probe.mKept = nullptr;
    return kept ? kept : MakeNative(factory, manager, importer, readerId);
}

void Discard(Probe& probe)
{
    ZelSdkFreeObject(probe.mKept);
    probe.mKept = nullptr;
}

/// Reader 0: the native reader of the file's major version, found by letting the readers look
/// into the importer's file (by name, else through its stream). The readers open a stream
/// through the field engine, which leaves it with its owner, so every probe and the importer
/// read the same stream.
///
/// The three read a header alike; the version-5 and version-6 readers refuse files of version
/// 7 besides. So the version-6 reader's look answers for the version-5 one, and only a file it
/// refused needs the newest. A probe that opened the importer's stream is the reader the
/// importer would make and open on it, and is handed over open; a file named is opened again
/// by the importer, with its own open flags.
KZelReader* CreateNativeReader(KZelSdkManager& manager, KZelImporter& importer, int, int readerId)
{
    const KString name = importer.GetFileName();
    KFile* stream = importer.GetFile();
    if (name.IsEmpty() && !stream)
        return MakeNative(Slots::sReaderZel7, manager, importer, readerId);
    const bool keep = name.IsEmpty();
    KZelFileHeaderInfo* header = importer.GetFileHeaderInfo();
    const KZelFileHeaderInfo before = header ? *header : KZelFileHeaderInfo();

    Probe zel6 = ProbeWith(Slots::sReaderZel6, manager, importer, readerId, name, stream, keep);
    if (zel6.mOpened && zel6.mMajor == 6)
        return Picked(zel6, Slots::sReaderZel6, manager, importer, readerId);
    Discard(zel6);
    if (zel6.mOpened && zel6.mMajor < 6) {
        // The version-5 reader fills in the importer's header only from a file named, and
        // then as the version-6 one did.
        if (header)
            *header = before;
        return MakeNative(Slots::sReaderZel, manager, importer, readerId);
    }
    if (!zel6.mOpened && zel6.mError != KZelReader::eFileVersionNotSupportedYet)
        return nullptr;
    Probe zel7 = ProbeWith(Slots::sReaderZel7, manager, importer, readerId, name, stream, keep);
    if (zel7.mOpened && zel7.mMajor == 7)
        return Picked(zel7, Slots::sReaderZel7, manager, importer, readerId);
    Discard(zel7);
    // A file newer than every reader: the newest one opens it again for the importer, which
    // then reports the refused version with error 1 rather than a corrupted file.
    const bool refused = zel7.mOpened ? zel7.mMajor > 7 : zel7.mError == KZelReader::eFileVersionNotSupportedYet;
    return refused ? MakeNative(Slots::sReaderZel7, manager, importer, readerId) : nullptr;
}

// ---------------------------------------------------------------------------------------
// The table, in registration order: the position is the id.

struct ReaderGroup
{
    Registry::ReaderCreateFunc mCreate;
    Registry::InfoFunc mInfo;
    Registry::IOSettingsFillFunc mFill;
};

struct WriterGroup
{
    Registry::WriterCreateFunc mCreate;
    Registry::InfoFunc mInfo;
    Registry::IOSettingsFillFunc mFill;
};

const ReaderGroup kReaderGroups[] = {
    {&CreateNativeReader, &NativeReaderInfo, &FillZelImportOptions},
    {&CreateFormat<&Slots::sReaderDxf, KZelImporter>, &FormatInfo<kDxf>, &FillDxfImportOptions},
    {&CreateFormat<&Slots::sReaderObj, KZelImporter>, &FormatInfo<kObj>, &FillObjImportOptions},
    {&CreateFormat<&Slots::sReader3DS, KZelImporter>, &FormatInfo<k3ds>, &Fill3dsImportOptions},
    {&CreateFormat<&Slots::sReaderCollada, KZelImporter>, &FormatInfo<kCollada>, &FillColladaImportOptions},
    {&CreateFormat<&Slots::sReaderBiovision, KZelImporter>, &FormatInfo<kBvh>, &FillBvhImportOptions},
    {&CreateFormat<&Slots::sReaderMotionAnalysisHtr, KZelImporter>, &FormatInfo<kHtr>, &FillHtrImportOptions},
    {&CreateFormat<&Slots::sReaderMotionAnalysisTrc, KZelImporter>, &FormatInfo<kTrc>, &FillTrcImportOptions},
    {&CreateFormat<&Slots::sReaderAcclaimAsf, KZelImporter>, &FormatInfo<kAsf>, &FillAsfImportOptions},
    {&CreateFormat<&Slots::sReaderAcclaimAmc, KZelImporter>, &FormatInfo<kAmc>, &FillAmcImportOptions},
    {&CreateFormat<&Slots::sReaderVicon, KZelImporter>, &FormatInfo<kC3d>, &FillMotionBaseImportOptions},
    {&CreateFormat<&Slots::sReaderAdaptiveOptics, KZelImporter>, &FormatInfo<kAoa>, &FillMotionBaseImportOptions},
    {&CreateFormat<&Slots::sReaderSuperfluo, KZelImporter>, &FormatInfo<kMcd>, &FillMotionBaseImportOptions},
};

const WriterGroup kWriterGroups[] = {
    {&CreateNativeWriter<&Slots::sWriterZel7>, &NativeWriterInfo<kZel7Writers, kZel7>, &FillZelExportOptions},
    {&CreateNativeWriter<&Slots::sWriterZel6>, &NativeWriterInfo<kZel6Writers, kZel6>, &FillZelExportOptions},
    {&CreateFormat<&Slots::sWriterDxf, KZelExporter>, &FormatInfo<kDxf>, &FillDxfExportOptions},
    {&CreateFormat<&Slots::sWriterObj, KZelExporter>, &FormatInfo<kObj>, &FillObjExportOptions},
    {&CreateFormat<&Slots::sWriterCollada, KZelExporter>, &FormatInfo<kCollada>, &FillColladaExportOptions},
    {&CreateFormat<&Slots::sWriterBiovision, KZelExporter>, &FormatInfo<kBvh>, &FillBvhExportOptions},
    {&CreateFormat<&Slots::sWriterMotionAnalysisHtr, KZelExporter>, &FormatInfo<kHtr>, &FillHtrExportOptions},
    {&CreateFormat<&Slots::sWriterMotionAnalysisTrc, KZelExporter>, &FormatInfo<kTrc>, &FillTrcExportOptions},
    {&CreateFormat<&Slots::sWriterAcclaimAsf, KZelExporter>, &FormatInfo<kAsf>, &FillAsfExportOptions},
    {&CreateFormat<&Slots::sWriterAcclaimAmc, KZelExporter>, &FormatInfo<kAmc>, &FillAmcExportOptions},
    {&CreateFormat<&Slots::sWriterVicon, KZelExporter>, &FormatInfo<kC3d>, &FillMotionBaseExportOptions},
    {&CreateFormat<&Slots::sWriterAdaptiveOptics, KZelExporter>, &FormatInfo<kAoa>, &FillMotionBaseExportOptions},
    {&CreateFormat<&Slots::sWriterSuperfluo, KZelExporter>, &FormatInfo<kMcd>, &FillMotionBaseExportOptions},
    // Last, so that every writer id given before it keeps its meaning.
    {&CreateFormat<&Slots::sWriter3DS, KZelExporter>, &FormatInfo<k3ds>, &Fill3dsExportOptions},
};

/// The number of formats the group's info callback lists.
int FormatCount(Registry::InfoFunc info)
{
    const char* const* extensions = static_cast<const char* const*>(info(Registry::eRequestExtensions, 0));
    int count = 0;
    while (extensions && extensions[count])
        ++count;
    return count;
}

} // namespace

const KZelNativeVersions& GetZel7WriterVersions() { return kZel7; }
const KZelNativeVersions& GetZel6WriterVersions() { return kZel6; }

void KZelIOPluginRegistry::RegisterInternalIOPlugins()
{
    mNativeReaderFormat = -1;
    mNativeWriterFormat = -1;
    mRegisteringInternal = true;
    // Stops at the first group that ran out of memory: the manager then gives up.
    bool complete = true;
    for (const ReaderGroup& group : kReaderGroups) {
        int first = -1, count = 0;
        RegisterReader(group.mCreate, group.mInfo, first, count, group.mFill);
        if (&group == kReaderGroups && first >= 0)
            mNativeReaderFormat = first;
        complete = count == FormatCount(group.mInfo);
        if (!complete)
            break;
    }
    for (const WriterGroup& group : kWriterGroups) {
        if (!complete)
            break;
        int first = -1, count = 0;
        RegisterWriter(group.mCreate, group.mInfo, first, count, group.mFill);
        if (&group == kWriterGroups && first >= 0)
            mNativeWriterFormat = first;
        complete = count == FormatCount(group.mInfo);
    }
    mRegisteringInternal = false;
    mBuiltInFormatsRegistered = complete;
}

} // namespace zelsdk_2012_0
