/*
 * Probes the server by requesting its outputs; the list is discarded.
 */
#include "card_answers.h"

#include <vector>

namespace rampolo {

bool cardAnswers(display::VideoCard& card, std::string& reason)
{
    std::vector<display::Output> outputs;
    return card.outputs(outputs, reason);
}

} // namespace rampolo
