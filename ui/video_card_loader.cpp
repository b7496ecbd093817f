#include "video_card_loader.h"

#include <QDir>
#include <QLibrary>

#include "ui_texts.h"
#include "video_card_module.h"

namespace rampolo {

std::unique_ptr<display::VideoCard> openVideoCardFrom(const QString& folder, QString& reason)
{
    // Loaded once by the first call; a QLibrary left without unload() keeps
    // it loaded, as the cards it makes run its code until the program ends.
    QLibrary module(QDir(folder).filePath(QLatin1String(kVideoCardModuleName)));
    const auto open = reinterpret_cast<OpenVideoCardFunction>(module.resolve(kOpenVideoCardSymbol));
    if (!open) {
        reason = QString::fromLatin1(texts::kNoVideoCardModule).arg(module.errorString());
        return nullptr;
    }
    std::string why;
    std::unique_ptr<display::VideoCard> card(open(&why));
    reason = QString::fromStdString(why);
    return card;
}

} // namespace rampolo
