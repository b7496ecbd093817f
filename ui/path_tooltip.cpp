/*
 * Builds the path line's tooltip in one pass: the path and a blank line, then a description, the
 * form's details chosen by its type, and a closing note on conversion.
 */
#include "path_tooltip.h"

#include "channels.h"
#include "ui_texts.h"

namespace rampolo {

namespace {

QString text(const char* latin1) { return QString::fromLatin1(latin1); }

// The plural ending for a count.
const char* plural(int count) { return count == 1 ? "" : "s"; }

} // namespace

QString tagDetailsText(const LoadDetails& details)
{
    const VcgtForm& form = details.form;
    // Each piece gets its values before it is joined on, so a description that holds "%1" is not
    // taken for a place to fill by a later arg call.
    QString tooltip = text(texts::kTooltipDescription)
                          .arg(details.description.empty() ? text(texts::kTooltipNoDescription)
                                                           : QString::fromStdString(details.description));
    if (form.type == VcgtForm::Type::CalFile) {
        tooltip += text(texts::kTooltipCalFile).arg(form.entries);
    } else if (form.type == VcgtForm::Type::Table) {
        // A table declared 1-byte but holding 16-bit data is described as declared.
        const int entrySize = form.adobeQuirk ? 1 : form.entrySize;
        // Each arg call fills the lowest-numbered place left, so these calls keep the order of the
        // text's places. With 3 channels of 2-byte entries both endings are "s"; with adobeQuirk
        // the size is 1 and its ending empty.
        tooltip += text(texts::kTooltipTable)
                       .arg(form.channels)
                       .arg(QLatin1String(plural(form.channels)))
                       .arg(form.entries)
                       .arg(entrySize)
                       .arg(QLatin1String(plural(entrySize)));
        if (form.adobeQuirk)
            tooltip += text(texts::kTooltipAdobeQuirk);
    } else {
        tooltip += text(texts::kTooltipFormula);
        // Fixed notation with four decimals: a gamma of 2.2 reads 2.2000.
        for (const Channel c : kChannels)
            tooltip += text(texts::kTooltipFormulaChannel)
                           .arg(QLatin1String(kChannelNames[c]))
                           .arg(form.formula[c].gamma, 0, 'f', 4)
                           .arg(form.formula[c].min, 0, 'f', 4)
                           .arg(form.formula[c].max, 0, 'f', 4);
    }
    tooltip += text(form.converted ? texts::kTooltipConverted : texts::kTooltipAsStored);
    return tooltip;
}

QString pathTooltip(const QString& path, const LoadDetails& details)
{
    return path + QStringLiteral("\n\n") + tagDetailsText(details);
}

} // namespace rampolo
