/*
 * Converts between material3ds records and MAT_ENTRY chunk trees, and counts, lists, finds,
 * deletes and copies such entries in a chunk database. Reading runs from FtkMaterialFromChunk over
 * a private copy of the entry, handing its children to ReadChild, which passes map chunks on to
 * FtkTexMapFromChunk; writing runs from FtkPutMaterial through FillEntry to the Add helpers.
 * Constant tables tie tags to record fields and map slots. Failures travel as a pending error, so
 * multi-step work tests FtkErrorPending before it goes on. Code that changes the set of entries
 * must call FtkMarkMaterialsDirty afterwards.
 */
#include "formats/mesh/3ds/toolkit/material3ds.h"

#include "core/kzelmemoryallocator.h"
#include "formats/mesh/3ds/toolkit/chunkdata3ds.h"
#include "formats/mesh/3ds/toolkit/chunkdb3ds.h"
#include "formats/mesh/3ds/toolkit/chunkid3ds.h"
#include "formats/mesh/3ds/toolkit/chunknode3ds.h"
#include "formats/mesh/3ds/toolkit/ftkfile3ds.h"
#include "formats/mesh/3ds/toolkit/hiernode3ds.h"
#include "formats/mesh/3ds/toolkit/records3ds.h"

#include <cmath>
#include <cstring>

namespace zelsdk_2012_0 {

namespace {

// The map chunk of each slot and the chunk of its procedural data (none for the reflection map).
struct SlotChunks
{
    int32_t map;
    int32_t procedural;
};
// The row number is the slot number: AddSlot indexes this table by slot, and ReadChild uses the
// row found as the index into material3ds::maps. A row moved here would send a map to the wrong
// slot.
constexpr SlotChunks kSlotChunks[kMaterialSlots] = {
    {MAT_TEXMAP, MAT_SXP_TEXT_DATA},      {MAT_TEXMASK, MAT_SXP_TEXT_MASKDATA},
    {MAT_TEX2MAP, MAT_SXP_TEXT2_DATA},    {MAT_TEX2MASK, MAT_SXP_TEXT2_MASKDATA},
    {MAT_OPACMAP, MAT_SXP_OPAC_DATA},     {MAT_OPACMASK, MAT_SXP_OPAC_MASKDATA},
    {MAT_BUMPMAP, MAT_SXP_BUMP_DATA},     {MAT_BUMPMASK, MAT_SXP_BUMP_MASKDATA},
    {MAT_SPECMAP, MAT_SXP_SPEC_DATA},     {MAT_SPECMASK, MAT_SXP_SPEC_MASKDATA},
    {MAT_SHINMAP, MAT_SXP_SHIN_DATA},     {MAT_SHINMASK, MAT_SXP_SHIN_MASKDATA},
    {MAT_SELFIMAP, MAT_SXP_SELFI_DATA},   {MAT_SELFIMASK, MAT_SXP_SELFI_MASKDATA},
    {MAT_REFLMAP, NULL_CHUNK},            {MAT_REFLMASK, MAT_SXP_REFL_MASKDATA},
};

// Serves the reader only. FillEntry writes these tags one by one, because some values are
// truncated and others rounded, and the falloff loses its sign on the way out.
struct PercentChunk
{
    int32_t tag;
    float material3ds::*field;
};
constexpr PercentChunk kPercentChunks[] = {
    {MAT_SHININESS, &material3ds::shininess},       {MAT_SHIN2PCT, &material3ds::shinstrength},
    {MAT_TRANSPARENCY, &material3ds::transparency}, {MAT_XPFALL, &material3ds::transfalloff},
    {MAT_REFBLUR, &material3ds::blur},              {MAT_SELF_ILPCT, &material3ds::selfillumpct},
};

// One table for both directions: FillEntry adds an empty chunk when the field is nonzero,
// ReadChild sets the field to 1 when the chunk is there. A new row is therefore read and written
// with no further code.
struct FlagChunk
{
    int32_t tag;
    uint8_t material3ds::*field;
};
// In the order they are written after MAT_WIRESIZE. MAT_WIRE is written, but read as shading 0.
constexpr FlagChunk kFlagChunks[] = {
    {MAT_USE_REFBLUR, &material3ds::useblur}, {MAT_USE_XPFALL, &material3ds::usefalloff},
    {MAT_SELF_ILLUM, &material3ds::selfillum}, {MAT_ADDITIVE, &material3ds::additive},
    {MAT_WIRE, &material3ds::wire},           {MAT_WIREABS, &material3ds::wireabs},
    {MAT_FACEMAP, &material3ds::facemap},     {MAT_PHONGSOFT, &material3ds::soften},
};

// MAT_MAP_TILING bits.
constexpr uint16_t kTileBoth = 0x1;
constexpr uint16_t kTileMirror = 0x2;
constexpr uint16_t kTileNegative = 0x8;
constexpr uint16_t kTileDecal = 0x10;
constexpr uint16_t kTileFilter = 0x20;
constexpr uint16_t kTileTintOne = 0x40;
constexpr uint16_t kTileTintTwo = 0x80;
constexpr uint16_t kTileIgnoreAlpha = 0x100;
constexpr uint16_t kTileTintRGB = 0x200;

// MAT_ACUBIC flags.
constexpr uint16_t kCubicOn = 0x1;
// This mask and the next contain the kCubicOn bit (0x9 = 0x8 + 0x1, 0x11 = 0x10 + 0x1), so a test
// must compare with the whole mask; a nonzero AND proves nothing.
constexpr uint16_t kCubicFirstFrame = 0x9;
constexpr uint16_t kCubicFlatMirror = 0x11;

constexpr fcolor3ds kBlack{0, 0, 0};
constexpr fcolor3ds kWhite{1, 1, 1};

// Gives -1 for a tag that is no map chunk; slot 0 is a valid answer, so callers test for >= 0.
int SlotOfMap(int32_t tag)
{
    for (int slot = 0; slot < kMaterialSlots; ++slot) {
        if (kSlotChunks[slot].map == tag)
            return slot;
    }
    return -1;
}

// The reflection map's NULL_CHUNK entry means "no tag" and is passed over, so a chunk tagged
// NULL_CHUNK can't match that slot.
int SlotOfProcedural(int32_t tag)
{
    for (int slot = 0; slot < kMaterialSlots; ++slot) {
        if (kSlotChunks[slot].procedural != NULL_CHUNK && kSlotChunks[slot].procedural == tag)
            return slot;
    }
    return -1;
}

// True for tags whose second-lowest byte is 0x80: 0x8000 and 0x80FF match, 0x8100 does not.
// FtkMaterialFromChunk leaves such children out of the record.
bool IsExtraData(int32_t tag)
{
    return (tag & 0xFF00) == 0x8000;
}

// Runs f on the chunk's record when it has one, then lets data its file can give again go.
template <typename T, class F>
void WithData(chunknode3ds* chunk, F&& f)
{
    // f has to copy whatever it wants to keep, since the record may be gone after the release
    // below. Without a record f does not run, and its target keeps the value it had.
    if (auto* data = FtkChunkDataAs<T>(chunk))
        f(*data);
    FtkReleaseChunkData(chunk);
}

// Maps 0..255 to 0..1: 255 gives 1.0 and 51 gives 0.2.
fcolor3ds FromBytes(const color24data3ds& color)
{
    return {color.red / 255.0f, color.green / 255.0f, color.blue / 255.0f};
}

// COLOR_24, else COLOR_F, then LIN_COLOR_24 over either; false when it holds neither of the
// first two.
bool ReadColor(chunknode3ds* chunk, fcolor3ds& color)
{
    // Set by the presence of the chunk, not by its record: a COLOR_24 chunk without a record still
    // counts as found and leaves the colour unchanged.
    bool found = false;
    if (chunknode3ds* bytes = FtkChildOf(chunk, COLOR_24)) {
        WithData<color24data3ds>(bytes, [&](color24data3ds& data) { color = FromBytes(data); });
        found = true;
    } else if (chunknode3ds* floats = FtkChildOf(chunk, COLOR_F)) {
        WithData<fcolor3ds>(floats, [&](fcolor3ds& data) { color = data; });
        found = true;
    }
    if (chunknode3ds* linear = FtkChildOf(chunk, LIN_COLOR_24))
        WithData<color24data3ds>(linear, [&](color24data3ds& data) { color = FromBytes(data); });
    return found;
}

// Inverse of TilingBits for the bits it knows; other bits are ignored.
void ReadTiling(texmap3ds& slot, uint16_t bits)
{
    // Decal is tested first because TilingBits writes it together with kTileBoth: 0x11 must read
    // as decal, 0x1 as both, and neither bit as plain tiling.
    slot.tiling = (bits & kTileDecal) ? kTilingDecal : (bits & kTileBoth) ? kTilingBoth : kTilingTile;
    slot.ignorealpha = (bits & kTileIgnoreAlpha) ? 1 : 0;
    slot.filter = (bits & kTileFilter) ? 1 : 0;
    slot.mirror = (bits & kTileMirror) ? 1 : 0;
    slot.negative = (bits & kTileNegative) ? 1 : 0;
    // The two-tint bit takes precedence, then RGB, then the one-tint bit: 0xC0 is three tints,
    // 0x80 two, 0x240 RGB, and 0x40 alone one.
    if (bits & kTileTintTwo)
        slot.tint = (bits & kTileTintOne) ? kTintThree : kTintTwo;
    else if (bits & kTileTintRGB)
        slot.tint = kTintRGB;
    else if (bits & kTileTintOne)
        slot.tint = kTintOne;
    else
        slot.tint = kTintNone;
}

uint16_t TilingBits(const texmap3ds& slot)
{
    uint16_t bits = slot.tiling == kTilingDecal ? (kTileDecal | kTileBoth) : slot.tiling == kTilingBoth ? kTileBoth : 0;
    if (slot.ignorealpha)
        bits |= kTileIgnoreAlpha;
    // Only the value 1 sets the filter bit, while the other flags here count any nonzero value as
    // set.
    if (slot.filter == 1)
        bits |= kTileFilter;
    if (slot.mirror)
        bits |= kTileMirror;
    if (slot.negative)
        bits |= kTileNegative;
    // Three tints have no bit of their own but are the one-tint and two-tint bits together. A
    // mirrored slot tiling both ways with three tints gives 0x1 + 0x2 + 0xC0 = 0xC3.
    switch (slot.tint) {
    case kTintOne:
        bits |= kTileTintOne;
        break;
    case kTintTwo:
        bits |= kTileTintTwo;
        break;
    case kTintThree:
        bits |= kTileTintOne | kTileTintTwo;
        break;
    case kTintRGB:
        bits |= kTileTintRGB;
        break;
    default:
        break;
    }
    return bits;
}

// Use it only for tags whose record is a shortdata3ds, because the cast below is unchecked. The
// result is null when the chunk could not be added.
chunknode3ds* AddShort(chunknode3ds* parent, int32_t tag, int16_t value)
{
    chunknode3ds* chunk = FtkAddChunkWithData(tag, parent);
    if (chunk)
        static_cast<shortdata3ds*>(chunk->data)->value = value;
    return chunk;
}

// A chunk holding an INT_PERCENTAGE.
chunknode3ds* AddPercent(chunknode3ds* parent, int32_t tag, int16_t hundredths)
{
    // The value goes into a child chunk, not into the tagged chunk itself.
    chunknode3ds* chunk = FtkAddChildChunk(tag, parent);
    if (chunk)
        AddShort(chunk, INT_PERCENTAGE, hundredths);
    return chunk;
}

// A chunk holding the colour twice, as COLOR_24 and LIN_COLOR_24.
void AddMaterialColor(chunknode3ds* parent, int32_t tag, const fcolor3ds& color)
{
    // Both children come from the same colour, so it does not matter that ReadColor lets
    // LIN_COLOR_24 replace COLOR_24.
    chunknode3ds* chunk = FtkAddChildChunk(tag, parent);
    if (chunk)
        FtkAddColorChunk(chunk, COLOR_24, color);
    if (chunk && !FtkErrorPending())
        FtkAddColorChunk(chunk, LIN_COLOR_24, color);
}

// Procedural data becomes a child of the entry, beside the map chunk and not inside it, which is
// why ReadChild finds its slot by tag alone.
void AddProcedural(chunknode3ds* entry, int32_t tag, const texmap3ds& slot)
{
    if (slot.procsize > 0 && slot.procdata && tag != NULL_CHUNK)
        FtkAddRawChunk(entry, tag, slot.procdata, slot.procsize);
}

void AddSlot(chunknode3ds* entry, int slot, const texmap3ds& map)
{
    // An empty name means an unused slot: neither the map nor any procedural data it holds is
    // written.
    if (FtkNameLength(map.name, sizeof(map.name)) == 0)
        return;
    chunknode3ds* chunk = FtkAddChildChunk(kSlotChunks[slot].map, entry);
    if (chunk)
        FtkTexMapToChunk(chunk, &map);
    // The bump map carries its amount twice: rounded in the INT_PERCENTAGE from FtkTexMapToChunk,
    // and truncated here. ReadChild takes this second value when it is present.
    if (chunk && slot == kSlotBump && !FtkErrorPending())
        AddShort(chunk, MAT_BUMP_PERCENT, FtkPercentTruncated(map.percent));
    if (!FtkErrorPending())
        AddProcedural(entry, kSlotChunks[slot].procedural, map);
}

// Writes a shorter form than AddSlot: amount and name only, with no tiling, scale, offset or tint.
void AddReflection(chunknode3ds* entry, const material3ds& material)
{
    const texmap3ds& map = material.maps[kSlotReflection];
    // With automatic reflection the chunk is needed even without a map name, as it carries the
    // reflection amount; the name is then written empty.
    if (FtkNameLength(map.name, sizeof(map.name)) == 0 && !material.autoreflection.use)
        return;
    chunknode3ds* chunk = FtkAddChildChunk(MAT_REFLMAP, entry);
    if (chunk)
        AddShort(chunk, INT_PERCENTAGE, FtkPercentRounded(map.percent));
    if (chunk && !FtkErrorPending())
        FtkAddStringChunk(chunk, MAT_MAPNAME, map.name, kFtkMapNameSize - 1);
}

void AddAutoReflection(chunknode3ds* entry, const autoreflmap3ds& cubic)
{
    if (!cubic.use)
        return;
    chunknode3ds* chunk = FtkAddChunkWithData(MAT_ACUBIC, entry);
    if (!chunk)
        return;
    // Since both masks contain kCubicOn, they can simply be combined: first frame only gives 0x9,
    // flat mirror only 0x11, both 0x19.
    uint16_t flags = cubic.firstframeonly ? kCubicFirstFrame : kCubicOn;
    if (cubic.flatmirror)
        flags |= kCubicFlatMirror;
    *static_cast<acubicdata3ds*>(chunk->data) = {0, 0, flags, static_cast<uint32_t>(cubic.size),
                                                 static_cast<uint32_t>(cubic.framestep)};
}

// Expects an entry without children, as FtkPutMaterial hands it over, because it only adds chunks.
// The first error stops the remaining steps and leaves the entry partly filled.
void FillEntry(chunknode3ds* entry, const material3ds& material)
{
    FtkAddStringChunk(entry, MAT_NAME, material.name, kFtkMaterialNameSize - 1);
    const fcolor3ds material3ds::*colors[] = {&material3ds::ambient, &material3ds::diffuse, &material3ds::specular};
    const int32_t colorTags[] = {MAT_AMBIENT, MAT_DIFFUSE, MAT_SPECULAR};
    for (int i = 0; i < 3 && !FtkErrorPending(); ++i)
        AddMaterialColor(entry, colorTags[i], material.*colors[i]);
    if (!FtkErrorPending())
        AddPercent(entry, MAT_SHININESS, FtkPercentTruncated(material.shininess));
    if (!FtkErrorPending())
        AddPercent(entry, MAT_SHIN2PCT, FtkPercentTruncated(material.shinstrength));
    if (!FtkErrorPending())
        AddPercent(entry, MAT_TRANSPARENCY, FtkPercentTruncated(material.transparency));
    // The percentage holds only the magnitude of the falloff; its sign becomes the MAT_XPFALLIN
    // flag. A falloff of -0.25 is written as 0.25 plus the flag, and FtkMaterialFromChunk puts the
    // sign back.
    if (!FtkErrorPending())
        AddPercent(entry, MAT_XPFALL, FtkPercentRounded(std::fabs(material.transfalloff)));
    if (material.transfalloff < 0 && !FtkErrorPending())
        FtkAddFlagChunk(entry, MAT_XPFALLIN);
    if (!FtkErrorPending())
        AddPercent(entry, MAT_REFBLUR, FtkPercentTruncated(material.blur));
    if (!FtkErrorPending())
        AddShort(entry, MAT_SHADING, static_cast<int16_t>(material.shading));
    if (!FtkErrorPending())
        AddPercent(entry, MAT_SELF_ILPCT, FtkPercentTruncated(material.selfillumpct));
    if (material.twosided && !FtkErrorPending())
        FtkAddFlagChunk(entry, MAT_TWO_SIDE);
    if (!FtkErrorPending())
        FtkAddFloatChunk(entry, MAT_WIRESIZE, material.wiresize);
    // This must follow MAT_SHADING: the reader turns MAT_WIRE into shading 0, and a MAT_SHADING
    // after it would overwrite that.
    for (const FlagChunk& flag : kFlagChunks) {
        if (material.*flag.field && !FtkErrorPending())
            FtkAddFlagChunk(entry, flag.tag);
    }
    // Covers the slots before the reflection map. That one goes through AddReflection, and its
    // mask follows in the ordinary form.
    for (int slot = 0; slot < kSlotReflection && !FtkErrorPending(); ++slot)
        AddSlot(entry, slot, material.maps[slot]);
    if (!FtkErrorPending())
        AddReflection(entry, material);
    if (!FtkErrorPending())
        AddSlot(entry, kSlotReflectionMask, material.maps[kSlotReflectionMask]);
    if (!FtkErrorPending())
        AddAutoReflection(entry, material.autoreflection);
}

// Where materials of the database live: MDATA, else the root of a library, else a new MDATA.
chunknode3ds* MaterialParent(chunkdb3ds* database)
{
    chunknode3ds* mdata = FtkMDataOf(database->root);
    if (mdata)
        return mdata;
    return database->root->tag == MLIBMAGIC ? database->root : FtkFindOrAddMData(database->root);
}

void TakeProcedural(texmap3ds& slot, chunknode3ds* chunk)
{
    // Moves the bytes instead of copying them: the slot becomes their owner, and the chunk's
    // pointer is cleared so that freeing the chunk tree leaves them alone. Bytes from an earlier
    // chunk for the same slot are freed first, so the last one wins.
    if (auto* data = FtkChunkDataAs<rawdata3ds>(chunk)) {
        ZelSdkFree(slot.procdata);
        slot.procdata = data->bytes;
        slot.procsize = data->bytes ? data->size : 0;
        data->bytes = nullptr;
    }
}

// Stores one child of the entry in the record. Repeated chunks overwrite each other, the last one
// winning. MAT_XPFALLIN is only noted in inwards, because the falloff it applies to may not have
// been read yet.
void ReadChild(material3ds& material, chunknode3ds* child, bool& inwards)
{
    const int32_t tag = child->tag;
    for (const PercentChunk& percent : kPercentChunks) {
        if (tag == percent.tag) {
            material.*percent.field = FtkPercentOf(child);
            return;
        }
    }
    for (const FlagChunk& flag : kFlagChunks) {
        // MAT_WIRE is kept out of the flag table here so that it reaches its own case in the
        // switch below.
        if (tag == flag.tag && tag != MAT_WIRE) {
            material.*flag.field = 1;
            return;
        }
    }
    if (const int slot = SlotOfMap(tag); slot >= 0) {
        FtkTexMapFromChunk(child, &material.maps[slot]);
        // Comes after FtkTexMapFromChunk so that the bump amount replaces the general percentage:
        // a stored 40 gives 0.4.
        if (chunknode3ds* bump = slot == kSlotBump ? FtkChildOf(child, MAT_BUMP_PERCENT) : nullptr)
            WithData<shortdata3ds>(bump, [&](shortdata3ds& data) { material.maps[slot].percent = data.value / 100.0f; });
        return;
    }
    if (const int slot = SlotOfProcedural(tag); slot >= 0) {
        TakeProcedural(material.maps[slot], child);
        return;
    }
    switch (tag) {
    case MAT_NAME:
        WithData<stringdata3ds>(child, [&](stringdata3ds& data) { FtkCopyName(material.name, sizeof(material.name), data.text); });
        break;
    case MAT_AMBIENT:
        // A missing ambient colour is tolerated and leaves the black set by FtkInitMaterial;
        // diffuse and specular raise ERR_UNFOUND_CHUNK in that case.
        ReadColor(child, material.ambient);
        break;
    case MAT_DIFFUSE:
        if (!ReadColor(child, material.diffuse))
            FtkRaiseError(ERR_UNFOUND_CHUNK);
        break;
    case MAT_SPECULAR:
        if (!ReadColor(child, material.specular))
            FtkRaiseError(ERR_UNFOUND_CHUNK);
        break;
    case MAT_XPFALLIN:
        inwards = true;
        break;
    case MAT_TWO_SIDE:
        material.twosided = 1;
        break;
    case MAT_WIRE:
        material.shading = 0;
        break;
    case MAT_WIRESIZE:
        WithData<floatdata3ds>(child, [&](floatdata3ds& data) { material.wiresize = data.value; });
        break;
    case MAT_SHADING:
        WithData<shortdata3ds>(child, [&](shortdata3ds& data) { material.shading = data.value; });
        break;
    case MAT_ACUBIC:
        material.autoreflection.use = 1;
        WithData<acubicdata3ds>(child, [&](acubicdata3ds& data) {
            autoreflmap3ds& cubic = material.autoreflection;
            // Compares with the full masks because they share bit 0x1: flags 0x11 AND 0x9 is 0x1,
            // not 0x9, so a flat mirror alone does not read as first frame only.
            cubic.firstframeonly = (data.flags & kCubicFirstFrame) == kCubicFirstFrame ? 1 : 0;
            cubic.flatmirror = (data.flags & kCubicFlatMirror) == kCubicFlatMirror ? 1 : 0;
            cubic.size = static_cast<int32_t>(data.mapsize);
            cubic.framestep = static_cast<int32_t>(data.framestep);
        });
        break;
    default:
        // MAT_SHIN3PCT, MAT_DECAL, MAT_SUPERSMP and whatever else a file holds: a reader that
        // does not know a chunk passes it by.
        break;
    }
}

// Puts a self-contained copy of the entry into target, in place of any material there with the
// same name. An entry without a MAT_NAME is refused with ERR_INVALID_CHUNK.
void CopyEntry(chunkdb3ds* target, chunknode3ds* entry)
{
    chunknode3ds* nameChunk = FtkChildOf(entry, MAT_NAME);
    if (!nameChunk) {
        FtkRaiseError(ERR_INVALID_CHUNK);
        return;
    }
    char* name = nullptr;
    // The name is duplicated because WithData may let the chunk's text go before the name is used.
    WithData<stringdata3ds>(nameChunk, [&](stringdata3ds& data) { name = FtkStrDup(data.text ? data.text : ""); });
    // A name chunk without a record counts as an empty name; a failed duplication does not, as it
    // leaves an error pending.
    if (!name && !FtkErrorPending())
        name = FtkStrDup("");
    if (!name)
        return;
    FtkDeleteMaterial(target, name);
    ZelSdkFree(name);
    chunknode3ds* parent = FtkErrorPending() ? nullptr : MaterialParent(target);
    chunknode3ds* copy = parent && !FtkErrorPending() ? FtkCopyChunk(entry) : nullptr;
    if (!copy)
        return;
    // The copy belongs to the target: it must not need the source's file.
    FtkLoadChunkTree(copy);
    // The copy is not linked into any tree yet, so it has to be freed here.
    if (FtkErrorPending()) {
        FtkFreeChunkList(copy);
        return;
    }
    FtkInsertChild(parent, copy);
    FtkMarkMaterialsDirty(target);
}

} // namespace

void FtkInitTexMap(texmap3ds* map)
{
    if (!map) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    // Frees the old procedural data first, so the map must be zeroed or already initialised;
    // uninitialised memory would make this free a garbage pointer.
    ZelSdkFree(map->procdata);
    std::memset(map, 0, sizeof(*map));
    // Scale 1 and zero offset, rotation and blur are exactly the values FtkTexMapToChunk leaves
    // out, so a missing chunk reads back as what was written.
    map->tiling = kTilingTile;
    map->uscale = map->vscale = 1.0f;
    map->tint1 = kBlack;
    map->tint2 = kWhite;
    map->redtint = {1, 0, 0};
    map->greentint = {0, 1, 0};
    map->bluetint = {0, 0, 1};
}

// Allocates the record when *material is null; otherwise reuses it, dropping its contents and
// freeing its procedural data. The new record must come zeroed, since FtkInitTexMap frees each
// map's procdata pointer.
void FtkInitMaterial(material3ds** material)
{
    if (!material) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    if (!*material) {
        *material = static_cast<material3ds*>(ZelSdkCalloc(1, sizeof(material3ds)));
        if (!*material) {
            FtkRaiseError(ERR_NO_MEM);
            return;
        }
    }
    material3ds& target = **material;
    for (texmap3ds& map : target.maps)
        FtkInitTexMap(&map);
    // The initialised maps are set aside while the whole record is zeroed, then put back, so their
    // defaults survive the memset.
    texmap3ds maps[kMaterialSlots];
    std::memcpy(maps, target.maps, sizeof(maps));
    std::memset(&target, 0, sizeof(target));
    std::memcpy(target.maps, maps, sizeof(maps));
    target.wiresize = 1.0f;
    target.shading = 3;
    target.autoreflection.size = 100;
    target.autoreflection.framestep = 1;
}

void FtkFreeMaterial(material3ds** material)
{
    if (!material) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    // Freeing a null record is no error, and the pointer is cleared at the end, so a second call
    // does nothing.
    if (!*material)
        return;
    for (texmap3ds& map : (*material)->maps)
        ZelSdkFree(map.procdata);
    ZelSdkFree(*material);
    *material = nullptr;
}

uint32_t FtkCountMaterials(chunkdb3ds* database)
{
    FtkRebuildMaterialIndex(database);
    // Zero can mean no materials or a failure; only FtkErrorPending tells the two apart.
    return !FtkErrorPending() && database->materials ? database->materials->count : 0;
}

void FtkMaterialNames(chunkdb3ds* database, strlist3ds** list)
{
    if (!list) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    FtkRebuildMaterialIndex(database);
    // With an error or no index, the caller's list is left untouched instead of being emptied.
    if (FtkErrorPending() || !database->materials)
        return;
    FtkNewStrList(list, 0);
    for (uint32_t i = 0; i < database->materials->count && !FtkErrorPending(); ++i)
        FtkAddToStrList(list, database->materials->entries[i].name);
}

void FtkGetMaterialAt(chunkdb3ds* database, uint32_t index, material3ds** material)
{
    if (!material) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    // When no entry is found, *material stays as it was and is not reset.
    if (chunknode3ds* entry = FtkMaterialAt(database, index))
        FtkMaterialFromChunk(entry, material);
}

void FtkGetMaterial(chunkdb3ds* database, const char* name, material3ds** material)
{
    if (!material) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    if (chunknode3ds* entry = FtkFindMaterial(database, name))
        FtkMaterialFromChunk(entry, material);
}

void FtkDeleteMaterialAt(chunkdb3ds* database, uint32_t index)
{
    if (chunknode3ds* entry = FtkMaterialAt(database, index)) {
        // The chunk is emptied, not freed: FtkPutMaterial relies on the node still being usable
        // after the same call. The index may still list it, hence the dirty mark.
        FtkClearChunk(entry);
        FtkMarkMaterialsDirty(database);
    }
}

void FtkDeleteMaterial(chunkdb3ds* database, const char* name)
{
    if (chunknode3ds* entry = FtkFindMaterial(database, name)) {
        FtkClearChunk(entry);
        FtkMarkMaterialsDirty(database);
    }
}

void FtkCopyMaterialAt(chunkdb3ds* target, chunkdb3ds* source, uint32_t index)
{
    // Copying within one database does nothing. CopyEntry first clears the target's material of
    // that name, which here would be the very entry about to be copied.
    if (!FtkDatabaseOfKind(target, kKindsAny, ERR_WRONG_DATABASE) ||
        !FtkDatabaseOfKind(source, kKindsAny, ERR_WRONG_DATABASE) || target == source)
        return;
    if (chunknode3ds* entry = FtkMaterialAt(source, index))
        CopyEntry(target, entry);
}

void FtkCopyMaterial(chunkdb3ds* target, chunkdb3ds* source, const char* name)
{
    if (!name) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    if (!FtkDatabaseOfKind(target, kKindsAny, ERR_WRONG_DATABASE) ||
        !FtkDatabaseOfKind(source, kKindsAny, ERR_WRONG_DATABASE) || target == source)
        return;
    if (chunknode3ds* entry = FtkFindMaterial(source, name))
        CopyEntry(target, entry);
}

// Writes the record as the material of its name. An existing entry is refilled in its place in the
// tree; otherwise a new one is added under MaterialParent.
void FtkPutMaterial(chunkdb3ds* database, material3ds* material)
{
    if (!material) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    if (!FtkDatabaseOfKind(database, kKindsAny, ERR_WRONG_DATABASE))
        return;
    char* name = FtkNameDup(material->name, sizeof(material->name));
    chunknode3ds* entry = name ? FtkFindMaterial(database, name) : nullptr;
    ZelSdkFree(name);
    // A null entry can mean "not found" or a failed lookup. Without this check a failure would go
    // on to add a second entry.
    if (FtkErrorPending())
        return;
    if (entry) {
        FtkClearChunk(entry);
        // The tag is set again after FtkClearChunk, so that the emptied node counts as a material
        // entry.
        entry->tag = MAT_ENTRY;
    } else {
        chunknode3ds* parent = MaterialParent(database);
        entry = parent ? FtkAddChildChunk(MAT_ENTRY, parent) : nullptr;
    }
    if (!entry)
        return;
    // Marked before filling, so the index is renewed even if FillEntry stops halfway.
    FtkMarkMaterialsDirty(database);
    FillEntry(entry, *material);
}

void FtkMaterialFromChunk(chunknode3ds* entry, material3ds** material)
{
    if (!entry || !material) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    if (entry->tag != MAT_ENTRY) {
        FtkRaiseError(ERR_INVALID_CHUNK);
        return;
    }
    // Earlier contents of a record passed in are lost, and fields without a chunk in the entry
    // keep these defaults.
    FtkInitMaterial(material);
    // A copy of its own: the procedural data the record takes over leaves the database as it
    // was, and data loaded from the file goes away with the copy.
    chunknode3ds* work = FtkErrorPending() ? nullptr : FtkCopyChunk(entry);
    if (!work)
        return;
    bool inwards = false;
    for (chunknode3ds* child = work->children; child && !FtkErrorPending(); child = child->next) {
        if (!IsExtraData(child->tag))
            ReadChild(**material, child, inwards);
    }
    // Applied after the loop, so the order of MAT_XPFALLIN and MAT_XPFALL in the file does not
    // matter: 0.3 becomes -0.3 either way.
    if (inwards)
        (*material)->transfalloff = -std::fabs((*material)->transfalloff);
    // Reached after an error in the loop too. The record is then partly filled and still the
    // caller's to free.
    FtkFreeChunkList(work);
}

// Sets only the fields whose chunks are present and resets nothing, so the slot should be
// initialised beforehand, as FtkMaterialFromChunk does.
void FtkTexMapFromChunk(chunknode3ds* map, texmap3ds* slot)
{
    if (!map || !slot) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    struct FloatChunk
    {
        int32_t tag;
        float texmap3ds::*field;
    };
    static constexpr FloatChunk kFloats[] = {
        {MAT_MAP_USCALE, &texmap3ds::uscale},   {MAT_MAP_VSCALE, &texmap3ds::vscale},
        {MAT_MAP_UOFFSET, &texmap3ds::uoffset}, {MAT_MAP_VOFFSET, &texmap3ds::voffset},
        {MAT_MAP_ANG, &texmap3ds::rotation},    {MAT_MAP_TEXBLUR, &texmap3ds::blur},
    };
    struct ColorChunk
    {
        int32_t tag;
        fcolor3ds texmap3ds::*field;
    };
    static constexpr ColorChunk kColors[] = {
        {MAT_MAP_COL1, &texmap3ds::tint1},     {MAT_MAP_COL2, &texmap3ds::tint2},
        {MAT_MAP_RCOL, &texmap3ds::redtint},   {MAT_MAP_GCOL, &texmap3ds::greentint},
        {MAT_MAP_BCOL, &texmap3ds::bluetint},
    };
    for (chunknode3ds* child = map->children; child && !FtkErrorPending(); child = child->next) {
        switch (child->tag) {
        // The integer form counts hundredths (50 gives 0.5), while the float form is taken as it
        // stands. If a map holds both, the later one wins.
        case INT_PERCENTAGE:
            WithData<shortdata3ds>(child, [&](shortdata3ds& data) { slot->percent = data.value / 100.0f; });
            continue;
        case FLOAT_PERCENTAGE:
            WithData<floatdata3ds>(child, [&](floatdata3ds& data) { slot->percent = data.value; });
            continue;
        case MAT_MAPNAME:
            WithData<stringdata3ds>(child, [&](stringdata3ds& data) { FtkCopyName(slot->name, sizeof(slot->name), data.text); });
            continue;
        case MAT_MAP_TILING:
            WithData<shortdata3ds>(child, [&](shortdata3ds& data) { ReadTiling(*slot, static_cast<uint16_t>(data.value)); });
            continue;
        // The continue statements above go on to the next child; only tags not handled there leave
        // the switch and are looked up in the two tables.
        default:
            break;
        }
        for (const FloatChunk& value : kFloats) {
            if (child->tag == value.tag)
                WithData<floatdata3ds>(child, [&](floatdata3ds& data) { slot->*value.field = data.value; });
        }
        for (const ColorChunk& color : kColors) {
            if (child->tag == color.tag)
                WithData<color24data3ds>(child, [&](color24data3ds& data) { slot->*color.field = FromBytes(data); });
        }
    }
}

void FtkTexMapToChunk(chunknode3ds* map, const texmap3ds* slot)
{
    if (!map || !slot) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    // A map without a name is treated as absent, and the chunk is left without children.
    if (FtkNameLength(slot->name, sizeof(slot->name)) == 0)
        return;
    AddShort(map, INT_PERCENTAGE, FtkPercentRounded(slot->percent));
    if (!FtkErrorPending())
        FtkAddStringChunk(map, MAT_MAPNAME, slot->name, kFtkMapNameSize - 1);
    if (!FtkErrorPending())
        AddShort(map, MAT_MAP_TILING, static_cast<int16_t>(TilingBits(*slot)));
    // Scales are written as a pair as soon as one differs from 1: uscale 2 with vscale 1 gives
    // both chunks. The offsets below follow the same rule with 0.
    if ((slot->uscale != 1.0f || slot->vscale != 1.0f) && !FtkErrorPending()) {
        FtkAddFloatChunk(map, MAT_MAP_USCALE, slot->uscale);
        FtkAddFloatChunk(map, MAT_MAP_VSCALE, slot->vscale);
    }
    if ((slot->uoffset != 0 || slot->voffset != 0) && !FtkErrorPending()) {
        FtkAddFloatChunk(map, MAT_MAP_UOFFSET, slot->uoffset);
        FtkAddFloatChunk(map, MAT_MAP_VOFFSET, slot->voffset);
    }
    if (slot->rotation != 0 && !FtkErrorPending())
        FtkAddFloatChunk(map, MAT_MAP_ANG, slot->rotation);
    if (slot->blur != 0 && !FtkErrorPending())
        FtkAddFloatChunk(map, MAT_MAP_TEXBLUR, slot->blur);
    // Colours are stored only for the tint modes listed here. With kTintNone or kTintOne they are
    // dropped, and an initialised slot reads back with its default tints.
    if ((slot->tint == kTintTwo || slot->tint == kTintThree) && !FtkErrorPending()) {
        FtkAddColorChunk(map, MAT_MAP_COL1, slot->tint1);
        FtkAddColorChunk(map, MAT_MAP_COL2, slot->tint2);
    }
    if (slot->tint == kTintRGB && !FtkErrorPending()) {
        FtkAddColorChunk(map, MAT_MAP_RCOL, slot->redtint);
        FtkAddColorChunk(map, MAT_MAP_GCOL, slot->greentint);
        FtkAddColorChunk(map, MAT_MAP_BCOL, slot->bluetint);
    }
}

} // namespace zelsdk_2012_0
