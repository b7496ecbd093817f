#pragma once

#include <QString>
#include <QWidget>
#include <filesystem>

#include "dialog_template.h"

namespace rampolo::testing {

inline QString q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// A control of the dialog by its object name.
template <typename T = QWidget>
T* control(QWidget& dialog, Control which)
{
    return dialog.findChild<T*>(QLatin1String(controlName(which)));
}

} // namespace rampolo::testing
