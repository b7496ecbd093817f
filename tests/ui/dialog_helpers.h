#pragma once

#include <QString>
#include <QWidget>
#include <filesystem>

namespace rampolo::testing {

inline QString q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// A control of the dialog by its identifier.
template <typename T = QWidget>
T* control(QWidget& dialog, int id)
{
    return dialog.findChild<T*>(QStringLiteral("control%1").arg(id));
}

} // namespace rampolo::testing
