// On Windows the one back end (GDI) is linked into the program: its
// libraries are Windows' own, loaded with every program anyway.
#include "video_card_loader.h"

#include "backend_table.h"

namespace rampolo {

std::unique_ptr<display::VideoCard> openVideoCardFrom(const QString& /*folder*/, QString& reason)
{
    std::string why;
    std::unique_ptr<display::VideoCard> card = display::openVideoCard(why);
    reason = QString::fromStdString(why);
    return card;
}

} // namespace rampolo
