#include "video_card_loader.h"

#include <QDir>
#include <QFile>
#include <QLibrary>

#include "ui_texts.h"
#include "video_card_module.h"

namespace rampolo {

namespace {

// One of the module's functions, the module loaded by the first call. A
// QLibrary left without unload() keeps it loaded, as the cards it makes run
// its code until the program ends. Null with the reason.
template <typename Function>
Function fromModule(const QString& folder, const char* symbol, QString& reason)
{
    QLibrary module(QDir(folder).filePath(QLatin1String(kVideoCardModuleName)));
    const auto function = reinterpret_cast<Function>(module.resolve(symbol));
    if (!function)
        reason = QString::fromLatin1(texts::kNoVideoCardModule).arg(module.errorString());
    return function;
}

} // namespace

std::unique_ptr<display::VideoCard> openVideoCardFrom(const QString& folder, QString& reason)
{
    const auto open = fromModule<OpenVideoCardFunction>(folder, kOpenVideoCardSymbol, reason);
    if (!open)
        return nullptr;
    std::string why;
    std::unique_ptr<display::VideoCard> card(open(&why));
    reason = QString::fromStdString(why);
    return card;
}

bool assignColordProfileFrom(const QString& folder, const QString& output, const QString& profile, QString& reason)
{
    const auto assign = fromModule<AssignColordProfileFunction>(folder, kAssignColordProfileSymbol, reason);
    if (!assign)
        return false;
    const std::string outputName = output.toStdString();
    const QByteArray file = QFile::encodeName(profile);
    const std::string path(file.constData(), static_cast<std::size_t>(file.size()));
    std::string why;
    const bool done = assign(&outputName, &path, &why);
    reason = QString::fromStdString(why);
    return done;
}

} // namespace rampolo
