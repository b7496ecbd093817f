/*
 * Converts file names between QString and std::filesystem::path, with each direction's encoding
 * chosen per platform at compile time.
 */
#include "file_paths.h"

#include <QFile>

namespace rampolo {

std::filesystem::path fsPath(const QString& path)
{
#ifdef _WIN32
    return std::filesystem::path(path.toStdWString());
#else
    const QByteArray bytes = QFile::encodeName(path);
    // The explicit size copies the encoded bytes without relying on a terminating null.
    return std::filesystem::path(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
#endif
}

QString qPath(const std::filesystem::path& path)
{
#ifdef _WIN32
    return QString::fromStdWString(path.wstring());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
#endif
}

} // namespace rampolo
