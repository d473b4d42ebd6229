/*
 * Gives a shader binding table its eight text properties: their names, their default texts and the
 * step that creates them on the object. Names and defaults are pointers to string literals, set
 * before any code runs, so other static initialisers can use them. ConstructProperties ties the
 * two lists together, initialising each property member on this object from the name and the
 * default that share its stem.
 */
#include "shading/kzelbindingtable.h"

namespace zelsdk_2012_0 {

const char* KZelBindingTable::sTargetName = "TargetName";
const char* KZelBindingTable::sTargetType = "TargetType";
const char* KZelBindingTable::sCodeAbsoluteURL = "CodeAbsoluteURL";
const char* KZelBindingTable::sCodeRelativeURL = "CodeRelativeURL";
const char* KZelBindingTable::sCodeTAG = "CodeTAG";
const char* KZelBindingTable::sDescAbsoluteURL = "DescAbsoluteURL";
const char* KZelBindingTable::sDescRelativeURL = "DescRelativeURL";
const char* KZelBindingTable::sDescTAG = "DescTAG";

const char* KZelBindingTable::sDefaultTargetName = "";
const char* KZelBindingTable::sDefaultTargetType = "";
const char* KZelBindingTable::sDefaultCodeAbsoluteURL = "";
const char* KZelBindingTable::sDefaultCodeRelativeURL = "";
const char* KZelBindingTable::sDefaultCodeTAG = "shader";
const char* KZelBindingTable::sDefaultDescAbsoluteURL = "";
const char* KZelBindingTable::sDefaultDescRelativeURL = "";
const char* KZelBindingTable::sDefaultDescTAG = "shader";

// The base class's step runs first, then these in a fixed order. The four URL properties get the
// type DTXRefUrl, the four others DTString.
bool KZelBindingTable::ConstructProperties(bool forceSet)
{
    KZelBindingTableBase::ConstructProperties(forceSet);
    TargetName.InitWithDefault(this, sTargetName, DTString, KString(sDefaultTargetName), forceSet);
    TargetType.InitWithDefault(this, sTargetType, DTString, KString(sDefaultTargetType), forceSet);
    CodeAbsoluteURL.InitWithDefault(this, sCodeAbsoluteURL, DTXRefUrl, KString(sDefaultCodeAbsoluteURL), forceSet);
    CodeRelativeURL.InitWithDefault(this, sCodeRelativeURL, DTXRefUrl, KString(sDefaultCodeRelativeURL), forceSet);
    CodeTAG.InitWithDefault(this, sCodeTAG, DTString, KString(sDefaultCodeTAG), forceSet);
    DescAbsoluteURL.InitWithDefault(this, sDescAbsoluteURL, DTXRefUrl, KString(sDefaultDescAbsoluteURL), forceSet);
    DescRelativeURL.InitWithDefault(this, sDescRelativeURL, DTXRefUrl, KString(sDefaultDescRelativeURL), forceSet);
    DescTAG.InitWithDefault(this, sDescTAG, DTString, KString(sDefaultDescTAG), forceSet);
    return true;
}

} // namespace zelsdk_2012_0
