#ifndef ZEL_TESTS_SUPPORT_PRODUCTINFOCHECKS_H
#define ZEL_TESTS_SUPPORT_PRODUCTINFOCHECKS_H

// What version-information documents promise for any content, checked by the productinfo fuzz
// target and by the plug-in suite that replays its regressions: the document reader answers
// whether the text parsed, every field of every record reads, messages read from a document
// have no language, and copies of records and builders describe the same records.

#include "plugin/kzelproductinfo.h"

#include <string>

namespace zeltest {

/// "product|package|os|version|build|url|shown or hidden|[language:message,...]".
inline std::string DescribeProductInfo(const zelsdk_2012_0::KZelProductInfo& record)
{
    std::string text = std::string(record.GetProduct().Buffer()) + "|" + record.GetPackageVersion().Buffer() + "|" +
                       record.GetOS().Buffer() + "|" + record.GetVersion().Buffer() + "|" +
                       record.GetBuildNumber().Buffer() + "|" + record.GetURL().Buffer() + "|" +
                       (record.Show() ? "shown" : "hidden") + "|[";
    for (int i = 0; i < record.GetLangCount(); ++i)
        text += std::string(i ? "," : "") + record.GetLang(i).Buffer() + ":" + record.GetMessageStr(i).Buffer();
    return text + "]";
}

/// Empty when every promise holds, else what broke.
inline std::string ProductInfoPromiseBroken(const std::string& bytes)
{
    using zelsdk_2012_0::KZelProductInfo;
    using zelsdk_2012_0::KZelProductInfoBuilder;
    const std::string text = bytes.substr(0, bytes.find('\0'));
    for (const char* language : {"ENU", "FRA"}) {
        KZelProductInfoBuilder builder;
        const bool parsed = builder.ReadDocument(text.c_str(), language);
        if (!parsed && builder.GetRecordCount() != 0)
            return "records from a text that did not parse";
        const KZelProductInfoBuilder copy(builder);
        if (copy.GetRecordCount() != builder.GetRecordCount())
            return "a builder's copy lost records";
        for (int i = 0; i < builder.GetRecordCount(); ++i) {
            const KZelProductInfo& record = *builder.GetRecord(i);
            const std::string described = DescribeProductInfo(record);
            for (int m = -1; m <= record.GetLangCount(); ++m) {
                const bool inside = m >= 0 && m < record.GetLangCount();
                if (!record.GetLang(m).IsEmpty())
                    return "a message read from a document has a language: " + described;
                if (!inside && !record.GetMessageStr(m).IsEmpty())
                    return "a message outside the list: " + described;
            }
            KZelProductInfo assigned("", "", "", "", "", "", nullptr, false);
            assigned = record;
            if (DescribeProductInfo(KZelProductInfo(record)) != described || DescribeProductInfo(assigned) != described ||
                DescribeProductInfo(*copy.GetRecord(i)) != described)
                return "a copy differs: " + described;
        }
        // Reading again appends the same records.
        const int count = builder.GetRecordCount();
        if (builder.ReadDocument(text.c_str(), language) != parsed || builder.GetRecordCount() != 2 * count)
            return "a second read differs";
    }
    return std::string();
}

} // namespace zeltest

#endif
