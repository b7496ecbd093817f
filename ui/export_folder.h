#pragma once

#include <QString>

namespace rampolo {

// The folder to open after an export: the folder part of the chosen path, or
// `current` when the path names none. A file in the root folder gives the
// root itself.
QString exportFolder(const QString& path, const QString& current);

} // namespace rampolo
