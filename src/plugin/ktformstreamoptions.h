#ifndef ZEL_PLUGIN_KTFORMSTREAMOPTIONS_H
#define ZEL_PLUGIN_KTFORMSTREAMOPTIONS_H
// Internal: not part of the interface.

#include "plugin/host/kstring.h"
#include "plugin/host/ktcontrols.h"
#include "plugin/host/kuniquenameobjectlist.h"
#include "plugin/kmotionfileimportexport.h"

#include <cstdint>
#include <vector>

namespace zelsdk_2012_0 {
class KZelTakeInfo;
}

/// The form shown before a multi-file motion import or export: the global choices of the
/// options record, the options of the file format as check boxes and lists, and the take list
/// with a row per file or per take of a native file. Accepting writes the choices back into
/// the record, the files' settings and the entries, and remembers the format options in
/// "@History.txt".
class KtFormStreamOptions : public KtLayout
{
public:
    /// The remembered format options, in the order of their keys.
    enum EFormatOption
    {
        eCreateOpticalSegments,
        eCreateUnusedOpticalSegments,
        eSetOccludedToLastValidPos,
        eKeepActorPrefix,
        eCreateReferenceNode,
        eDummyNodes,
        eMotionLimits,
        eBaseTInOffset,
        eBaseRInPrerotation,
        eExactZeroAsOccluded,
        eMotionTranslation,
        eMotionRotation,
        eMotionScaling,
        eFrameRateUsed,
        eFrameRange,
        eGapsAsValidData,
        eC3DRealFormat,
        eFromGlobalPosition,
        eFormatOptionCount
    };
    /// Take list columns.
    enum EColumn
    {
        eColInclude,
        eColTake,
        eColStart,
        eColEnd,
        eColSamples,
        eColRate,
        eColCustom
    };

    KtFormStreamOptions(bool isExport, KStreamOptions* options, const KMotionStreamEntries& entries, bool asfFirst,
                        const char* baseName, const char* extension);
    ~KtFormStreamOptions() override;

    /// Shows the form modally: 0 when accepted (the choices applied), 1 when cancelled.
    int ShowModal();
    /// Applies the choices without showing the form; on import only.
    void ApplyWithoutShowing();
    void ApplyToOptions();
    /// Import: 0 points every row at the host's current take, 1 at its new take.
    void SetNewTakeDefault(int mode);

    // The take menu of a take cell (import).
    /// A host take of that name is chosen; else the row's new take gets the name.
    void RenameTake(int row, const char* name);
    /// The row's new take gets its row name back and is chosen.
    void ResetTake(int row);
    /// The menu of a right click on a take cell: "Rename" (a text pop-up) and "Reset".
    void TakeMenu(int row, int column);

    KtPopupBoard& GetBoard() { return mBoard; }
    KtSpread* GetSpread() const { return mSpread; }
    /// The all row; -1 when there is none.
    int GetAllRow() const { return mAllRow; }
    /// The name of a row's new take (its new-take item without " (new)").
    const KString& GetNewTakeName(int row) const;

    /// Which format options the last form built shows (process-wide).
    static bool sShown[eFormatOptionCount];
    /// "@History.txt", section "MotionImportOptions": the key of each format option.
    static const char* const kRememberedKeys[eFormatOptionCount];
    /// A name cleaned for a file of the form's extension.
    KString CleanFileName(const char* name) const;

private:
    struct Row
    {
        KMotionStreamEntry* entry = nullptr;
        zelsdk_2012_0::KZelTakeInfo* takeInfo = nullptr;
        KString rowName;
        KString newTakeName;
        int fileFrames = 0;
        int64_t originalStart = 0;
        int64_t duration = 0;
    };

    // Building.
    void BuildImportGlobalOptions(KtLayout& column);
    void BuildExportGlobalOptions(KtLayout& column);
    void BuildFormatOptions(KtLayout& column);
    void BuildTakeList();
    KtListView* MakeTakeChoices(const char* rowName, Row& row);
    void AddControl(KtLayout& column, KtView* view, int height = 18);
    void LoadRemembered();
    void StoreRemembered() const;
    void ChooseSide(bool merge);
    void ComputeExportFileNames();

    // Time relations of one row.
    double PeriodTicks(int row) const;
    void EndFromStart(int row);
    void StartFromEnd(int row);
    void SamplesFromSpan(int row);
    void ApplyRateRule(int row);
    void SetRowRate(int row, int rateIndex, double custom);

    // Edits.
    void CellChanged(int row, int column);
    void EditMotionRow(int row, int column);
    void EditNativeRow(int row, int column);
    void EditAllRow(int column);
    void SpreadTakeChoice();

    // Accepting.
    void ApplyMotionRow(int row);
    void ApplyNativeRow(int row);
    void ApplyFormatOptions(KMotionFileSettings* settings);
    KString ChosenTakeName(int row) const;
    bool IsMotion() const { return mHasSampling; }

    bool mExport;
    KStreamOptions* mOptions;
    std::vector<KMotionStreamEntry*> mEntries;
    bool mAsfFirst;
    KString mBaseName;
    KString mExtension;
    bool mHasSampling = false;
    bool mRemembered[eFormatOptionCount] = {};
    std::vector<int> mCreateModes;
    std::vector<int> mMergeModes;
    std::vector<Row> mRows;
    std::vector<KString> mHostTakes;
    int mAllRow = -1;
    int mNextTop = 10;
    KtSpread* mSpread = nullptr;
    KtPopupBoard mBoard;
    KUniqueNameObjectList mNames;
};

#endif
