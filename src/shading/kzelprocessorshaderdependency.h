#ifndef ZEL_SHADING_KZELPROCESSORSHADERDEPENDENCY_H
#define ZEL_SHADING_KZELPROCESSORSHADERDEPENDENCY_H

#include "core/kstring.h"
#include "io/kzelxrefmanager.h"
#include "manager/kzelobjectclass.h"
#include "object/kzeltypedproperty.h"
#include "shading/kzelprocessor.h"

#include <memory>
#include <vector>

namespace zelsdk_2012_0 {

class KZelBindingTable;

/// Gathers the shader description files a binding table names in "DescAbsoluteURL", with
/// every file they include through "#include", into one processing folder; rewrites the
/// directives inside the copies to name the other copies, and the table's "DescAbsoluteURL"
/// to list the copies: first those of the named files, then what they pulled in.
class KZelProcessorShaderDependency : public KZelObjectClass<KZelProcessorShaderDependency, KZelProcessor>
{
public:
    /// One include directive of a file.
    struct FilePathData
    {
        /// The directive, byte for byte, from its "#" through its closing delimiter.
        KString mDirective;
        /// The file it names, as resolved.
        KString mResolvedPath;
        /// Always empty.
        KString mReserved;
    };
    typedef std::vector<FilePathData> FilePathDataArray;

    /// The folder that receives the copies. When empty at processing time, a new private
    /// folder under the temporary folder is made and named here.
    KZelTypedProperty<KString> RootProcessPath;
    /// Destroying the processor calls ClearProcessedFiles (default true).
    KZelTypedProperty<bool> CleanupOnDestroy;
    /// Kept for callers; the include search does not read it.
    KZelTypedProperty<KString> AdditionalIncludePaths;

    /// Removes the copies the processor made, and the processing folder when the processor made
    /// it (a folder the caller gave stays), never following a link; then empties
    /// "RootProcessPath".
    void ClearProcessedFiles();

protected:
    friend class KZelObjectClass<KZelProcessorShaderDependency, KZelProcessor>;
    KZelProcessorShaderDependency(KZelSdkManager& manager, const char* name);
    ~KZelProcessorShaderDependency() override;

    bool ConstructProperties(bool forceSet) override;
    void Destruct(bool recursive, bool dependents) override;
    /// Processes one binding table; anything else is left alone with true. False, with
    /// "DescAbsoluteURL" unchanged, when a named file or one of its includes cannot be had.
    bool internal_ProcessObject(KZelObject* object) override;

    /// The include directives of the file, each resolved through search; false when the file
    /// cannot be read, is of sMaxFileSize bytes or more, or an include does not resolve (the
    /// directives found before it stay in includes).
    virtual bool GetIncludePaths(KString& file, FilePathDataArray& includes, KZelXRefManager& search) const;
    /// Writes the copy of source with each directive of includes rewritten to name the copy of
    /// its file; false, leaving the copy as it is, when one of them has no copy or source cannot
    /// be read whole.
    virtual bool ReplaceUrls(const KString& source, const KString& copy, const FilePathDataArray& includes) const;

private:
    struct ProcessedFiles;

    bool ParseDependencies(const KZelBindingTable& table);
    bool AddDependency(const KString& path, int depth);
    /// The processing folder, ending with "/"; made when missing. Empty when it cannot be had.
    KString EnsureRoot();

    static const int sMaxFileSize = 5242880;

    std::unique_ptr<ProcessedFiles> mProcessedFiles;
    KZelXRefManager mIncludeSearch;
};

} // namespace zelsdk_2012_0

#endif
